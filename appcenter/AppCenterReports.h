#pragma once

#include <functional>
#include <string>

#include "appcenter/AppCenterStore.h"
#include "appcenter/AppItem.h"
#include "appcenter/HttpFlights.h"

namespace corvane {

// Who a report speaks for, copied when the report starts.
struct ReportSender {
  std::string baseUrl;
  std::string sessionKey;
  std::string portalId;
  std::string userId;
};

// The install, removal and start reports to the app-center server. A
// report the server does not answer with 200 is kept in the database and
// sent again, with the others of its kind, by resendKept().
class AppCenterReports {
 public:
  struct Hooks {
    // Milliseconds since 1970 as decimal text.
    std::function<std::string()> now;
    std::function<void(const std::string&)> log;
  };
  AppCenterReports(net::HttpClient& http, AppCenterStore& store, Hooks hooks);

  void reportInstall(const ReportSender& sender, const AppItem& item);
  // `delivered` runs when the server took the report (the widget's record
  // may then go).
  void reportRemoval(const ReportSender& sender, const AppItem& item,
                     std::function<void()> delivered);
  void reportStart(const ReportSender& sender, const std::string& appId);
  // The three batches, each independent of the others' outcome.
  void resendKept(const ReportSender& sender);

  static constexpr const char* kInstallPath = "/myspace/installWidget.action";
  static constexpr const char* kRemovalPath = "/myspace/unInstallWidget.action";
  static constexpr const char* kStartPath = "/myspace/startWidget.action";
  static constexpr const char* kInstallBatchPath = "/myspace/delayInstallWidget.action";
  static constexpr const char* kRemovalBatchPath = "/myspace/delayUnInstallWidget.action";
  static constexpr const char* kStartBatchPath = "/myspace/delayStartWidget.action";

 private:
  void send(net::HttpRequest request, std::function<void(bool delivered)> done);
  std::string batchOf(const ReportSender& sender,
                      const std::vector<AppCenterStore::KeptReport>& rows) const;

  AppCenterStore& store_;
  Hooks hooks_;
  HttpFlights flights_;
};

}  // namespace corvane
