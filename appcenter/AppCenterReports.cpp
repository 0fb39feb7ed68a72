/*
 * Sends install, removal and start reports to the server and uses the store to keep those that are
 * not answered with 200. Each single report is one request whose outcome comes back through the
 * callback given to send(), and that callback updates the store. resendKept() later reads what one
 * user still has waiting, posts it as up to three batches and clears what a batch held once that
 * batch is taken. Callbacks carry their own copy of the user id, so a late answer still reaches
 * the table of the user it was sent for.
 */
#include "appcenter/AppCenterReports.h"

#include <nlohmann/json.hpp>

#include "appcenter/KeptStartReports.h"
#include "appcenter/ReportTexts.h"
#include "widget/PlatformRequests.h"

namespace corvane {

namespace {

net::HttpRequest getRequest(std::string url) {
  net::HttpRequest request;
  request.url = std::move(url);
  request.timeout = std::chrono::seconds(30);
  return request;
}

// Builds the query for a single install or removal. batchOf() writes the same four names into its
// JSON, so a change to one spelling belongs in both.
std::string installAddress(const ReportSender& sender, const char* path,
                           const std::string& softwareId) {
  return registrationAddress(sender.baseUrl, path,
                             {{"txSessionKey", sender.sessionKey},
                              {"portalAppId", sender.portalId},
                              {"intallAppId", softwareId},
                              {"platFormId", "0"}});
}

}  // namespace

AppCenterReports::AppCenterReports(net::HttpClient& http, AppCenterStore& store, Hooks hooks)
    : store_(store), hooks_(std::move(hooks)), flights_(http) {}

void AppCenterReports::send(net::HttpRequest request, std::function<void(bool)> done) {
  // Only the part before the question mark is kept for the log, because the query carries the
  // session key. Without a question mark, find() gives npos and the whole address is kept.
  const std::string path = request.url.substr(0, request.url.find('?'));
  flights_.getText(
      std::move(request), [this, path, done = std::move(done)](long status, const std::string&) {
        // Any status but 200 counts as not delivered, other 2xx codes included. The log hook may
        // be left empty; hooks_.now is called unchecked and must be set.
        if (status != 200 && hooks_.log)
          hooks_.log("app center: report not taken (" + std::to_string(status) + "): " + path);
        done(status == 200);
      });
}

// Without a session key or portal id the report is neither sent nor kept. Keeping it only updates
// a row, so recordInstall() has to have added the app first.
void AppCenterReports::reportInstall(const ReportSender& sender, const AppItem& item) {
  if (sender.sessionKey.empty() || sender.portalId.empty())
    return;
  send(getRequest(installAddress(sender, kInstallPath, item.softwareId)),
       [this, userId = sender.userId, appId = item.appId](bool delivered) {
         if (!delivered)
           store_.keepInstallReport(userId, appId, hooks_.now());
       });
}

void AppCenterReports::reportRemoval(const ReportSender& sender, const AppItem& item,
                                     std::function<void()> delivered) {
  // An item without a software id is neither marked nor sent, and `delivered` does not run for it.
  if (item.softwareId.empty())
    return;
  // Until the server has it, the row says the app was removed here.
  store_.keepRemovalReport(sender.userId, item.appId, hooks_.now());
  send(getRequest(installAddress(sender, kRemovalPath, item.softwareId)),
       [this, userId = sender.userId, appId = item.appId,
        delivered = std::move(delivered)](bool taken) {
         // The mark made before sending stays in place, so resendKept() picks the removal up.
         if (!taken)
           return;
         // The row goes before the callback runs, so a caller that reads the list again there no
         // longer finds the app.
         store_.deleteUserApp(userId, appId);
         if (delivered)
           delivered();
       });
}

// The software id comes from the user's table, so an app without a row there gets no start report.
void AppCenterReports::reportStart(const ReportSender& sender, const std::string& appId) {
  const std::optional<std::string> softwareId = store_.softwareId(sender.userId, appId);
  if (!softwareId || sender.sessionKey.empty())
    return;
  // Taken before sending, so a kept report carries the time of the start and not that of the
  // failed answer.
  const std::string time = hooks_.now();
  send(getRequest(
           registrationAddress(sender.baseUrl, kStartPath,
                               {{"txSessionKey", sender.sessionKey}, {"startId", *softwareId}})),
       [this, sender, appId, softwareId = *softwareId, time](bool delivered) {
         if (delivered)
           return;
         // The whole report is stored as JSON, including the session key of this start. Install
         // and removal batches instead take the key of the sender that resends them.
         const nlohmann::json report{
             {"txSessionKey", sender.sessionKey}, {"startId", softwareId}, {"reportTime", time}};
         KeptStartReports(store_.handle(), sender.userId).keep(appId, report.dump());
       });
}

std::string AppCenterReports::batchOf(const ReportSender& sender,
                                      const std::vector<AppCenterStore::KeptReport>& rows) const {
  nlohmann::json batch = nlohmann::json::array();
  for (const AppCenterStore::KeptReport& row : rows) {
    // A row kept without a time is reported with the current one, so reportTime is filled from the
    // clock rather than left blank.
    batch.push_back({{"txSessionKey", sender.sessionKey},
                     {"portalAppId", sender.portalId},
                     {"intallAppId", row.softwareId},
                     {"platFormId", "0"},
                     {"reportTime", row.time.empty() ? hooks_.now() : row.time}});
  }
  // The replace handler swaps invalid UTF-8 for a replacement character; the default handler would
  // throw on it.
  return batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppCenterReports::resendKept(const ReportSender& sender) {
  if (sender.userId.empty())
    return;
  // Capturing by reference works because `post` is only called before this function returns. What
  // outlives the call, the body and `done`, is moved into the request.
  auto post = [&](const char* path, std::string body, std::function<void(bool)> done) {
    net::HttpRequest request = reportBatchRequest(sender.baseUrl, path, std::move(body));
    request.timeout = std::chrono::seconds(30);
    send(std::move(request), std::move(done));
  };
  const auto installs = store_.keptInstallReports(sender.userId);
  if (!installs.empty()) {
    // The callback holds a copy of the rows in this batch, so reports kept while the request is
    // under way are not cleared with it.
    post(kInstallBatchPath, batchOf(sender, installs),
         [this, userId = sender.userId, installs](bool delivered) {
           if (delivered)
             store_.clearInstallReports(userId, installs);
         });
  }
  const auto removals = store_.keptRemovalReports(sender.userId);
  if (!removals.empty()) {
    post(kRemovalBatchPath, batchOf(sender, removals),
         [this, userId = sender.userId, removals](bool delivered) {
           if (delivered)
             store_.deleteRemovedApps(userId, removals);
         });
  }
  KeptStartReports kept(store_.handle(), sender.userId);
  KeptStartReports::Batch starts = kept.read();
  if (!starts.reports.empty()) {
    nlohmann::json batch = nlohmann::json::array();
    for (const std::string& text : starts.reports) {
      auto report = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
      // Text that does not parse is left out of the batch and does not hold back the others.
      // `starts` still holds it and goes to forgetSent() as a whole.
      if (!report.is_discarded())
        batch.push_back(std::move(report));
    }
    post(kStartBatchPath, batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
         [this, userId = sender.userId, starts = std::move(starts)](bool delivered) {
           if (delivered)
             KeptStartReports(store_.handle(), userId).forgetSent(starts);
         });
  }
}

}  // namespace corvane
