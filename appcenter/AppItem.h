#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Where an app stands on this device.
enum class DownloadTag { NotInstalled = 0, Downloading = 1, Installed = 3 };

// One app the app-center server offers or the user keeps.
struct AppItem {
  std::string appId;       // the widget's appId, decimal
  std::string softwareId;  // the server's id of the package
  std::string appName;
  std::string appSize;  // as the server gives it
  std::string appMode;
  std::string downloadUrl;
  std::string appIconUrl;  // a remote address or a local file
  DownloadTag downloadTag = DownloadTag::NotInstalled;
  double progress = 0.0;  // of a running download, 0 to 1
};

// One app of a server list, or the argument of downloadApp. Absent when the
// text is not a JSON object or its appId is not a decimal number (an appId
// becomes a file name and a row key).
std::optional<AppItem> appFromJson(std::string_view json);

// What a list request brought back.
struct AppListReply {
  enum class Kind {
    Empty,     // nothing, or "-1": the server has no list now
    Unusable,  // not a JSON object, or without the list
    List,
  };
  Kind kind = Kind::Unusable;
  std::vector<AppItem> apps;  // valid elements only, in server order
};

// Reads a reply of getAppList ("recommendAppList") or getMyAppList
// ("myAppList").
AppListReply readAppList(std::string_view body, const std::string& member);

}  // namespace corvane
