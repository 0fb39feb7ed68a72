#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Kinds of widget, by where their files live.
enum WidgetType : int {
  kWgtTypeAppCenter = 0,  // the two app-center pages, made in memory
  kWgtTypeMain = 1,       // shipped in the bundle folder "widget"
  kWgtTypeSub = 2,        // documents folder "widgets/<appId>"
  kWgtTypeWidgetApp = 3,  // documents folder "corvane/widgetapp/<entry>"
  kWgtTypePlugin = 4,     // inside another widget's "plugin" folder; never stored
};

// Bits of `showMySpace`.
inline constexpr int kShowMySpaceEntry = 1;
inline constexpr int kShowMoreWidgetsEntry = 2;

// One widget's identity, file locations and options. Text fields that no
// source supplied stay absent rather than empty, because the registry and the
// server exchanges tell "never set" apart from an empty value.
// An origin whose pages the widget lets use its native bridge, from an
// <access origin="https://example.com" subdomains="true"/> element of its
// config.xml. The origin "*" admits every page.
struct WidgetAccess {
  std::string origin;
  bool subdomains = false;
  bool operator==(const WidgetAccess&) const = default;
};

struct WWidget {
  std::int64_t wId = 0;  // registry row id; 0 for a record not read from it
  std::optional<std::string> corvaneId;
  std::optional<std::string> widgetId;
  std::optional<std::string> appId;
  std::optional<std::string> ver;
  std::optional<std::string> channelCode;
  std::optional<std::string> imei;
  std::optional<std::string> md5Code;
  std::optional<std::string> widgetName;
  std::optional<std::string> iconPath;
  std::optional<std::string> widgetPath;
  std::optional<std::string> indexUrl;
  int obfuscation = 0;
  int wgtType = kWgtTypeAppCenter;
  std::optional<std::string> logServerIp;
  std::optional<std::string> updateUrl;
  int showMySpace = kShowMySpaceEntry;
  std::optional<std::string> description;
  std::optional<std::string> author;
  std::optional<std::string> email;
  std::optional<std::string> license;
  int orientation = 1;   // portrait only
  int openAdStatus = 0;  // run-time state, never stored
  int preload = 0;
  // Read from config.xml when the widget is loaded; not kept in the registry.
  std::vector<WidgetAccess> accessOrigins;

  bool getMySpaceStatus() const { return (showMySpace & kShowMySpaceEntry) != 0; }
  bool getMoreWgtsStatus() const { return (showMySpace & kShowMoreWidgetsEntry) != 0; }

  bool operator==(const WWidget&) const = default;
};

// Records are shared between the manager, the containers and the plugins.
using WidgetPtr = std::shared_ptr<WWidget>;

}  // namespace corvane
