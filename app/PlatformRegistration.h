#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "widget/PlatformRequests.h"
#include "widget/WWidget.h"
#include "widget/WidgetSQL.h"

namespace corvane {

// What the exchanges with the registration server need from the build and
// the device.
struct RegistrationSettings {
  std::string baseUrl{};  // scheme and host; empty: no exchange is made
  RegistrationSalts salts{};
  std::string engineVersion{};  // empty: no platform registration
  std::string screenSize{};     // "width*height"
  std::string deviceId{};
  std::chrono::milliseconds timeout{90'000};
};

// The engine's exchanges with the registration server: the platform
// registration once per installation, the software registration once per
// main widget and the start-up report at every start. Requests in flight
// are kept by address so that those cut off on the way to the background
// are sent again on return.
class PlatformRegistration {
 public:
  struct Hooks {
    // The registry, open; the exchanges read and write its rows.
    std::function<WidgetSQL()> openRegistry{};
    // The in-memory main widget; null before there is one.
    std::function<WidgetPtr()> mainWidget{};
    // A start-up report changed the main widget's my-space value.
    std::function<void(int showSpaceTag)> mySpaceChanged{};
    // A start-up report gave the advertisement switch.
    std::function<void(int openAdStatus)> adStatusChanged{};
    std::function<void(const std::string&)> log{};
  };

  PlatformRegistration(net::HttpClient& http, RegistrationSettings settings, Hooks hooks);
  ~PlatformRegistration();
  PlatformRegistration(const PlatformRegistration&) = delete;
  PlatformRegistration& operator=(const PlatformRegistration&) = delete;

  void corvaneRegist();
  void wgtRegist(const WWidget& widget);
  void wgtReport(const WWidget& widget);

  // Cancels every request in flight, keeping their addresses.
  void stopAllNetService();
  // Sends again what the last stopAllNetService cut off.
  void startAllNetService();

  // Addresses of the requests in flight, in the order they were sent.
  std::vector<std::string> inFlight() const;

 private:
  enum class Kind { Platform, Software, Report };
  using ReplyHandler = std::function<void(long status, const std::string& body)>;

  void send(Kind kind, const std::string& address, ReplyHandler onReply);
  void finished(std::uint64_t id);
  void retry(Kind kind);
  void softwareRegistrationFromRegistry();
  void sendSoftwareRegistration(const std::string& appId, const std::string& corvaneId,
                                const std::string& channelCode, const std::string& ver,
                                const std::string& imei);
  void applyReport(const std::string& body);
  void log(const std::string& line) const;

  struct Flight {
    std::uint64_t id = 0;
    std::string address;
    Kind kind = Kind::Report;
    std::unique_ptr<net::HttpTransfer> transfer;
  };

  net::HttpClient& http_;
  RegistrationSettings settings_;
  Hooks hooks_;
  // reportService: the requests in flight, by the order they were sent.
  std::vector<Flight> reportService_;
  // Handles of finished requests, released at the next send: a handle is
  // not destroyed from within its own callback.
  std::vector<std::unique_ptr<net::HttpTransfer>> finishedTransfers_;
  std::uint64_t nextId_ = 1;
  // Consecutive registration failures; back to 0 on any registration reply.
  int failures_ = 0;
};

}  // namespace corvane
