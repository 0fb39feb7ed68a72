#include "app/program/WindowSetup.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "widget/WidgetConfig.h"
#include "widget/WindowPreferences.h"

namespace fs = std::filesystem;

namespace corvane::program {

namespace {

// What a window is called when its widget has no name.
constexpr const char* kUnnamedTitle = "Corvane";

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The part of the fallback icon theme the window's icon goes in. GTK finds
// a window icon only among a theme's sized folders, so the icon is placed
// as the fallback theme lays them out; the theme's own index is used where
// the system has one, this one otherwise.
constexpr const char* kThemeIndex =
    "[Icon Theme]\n"
    "Name=Hicolor\n"
    "Comment=Fallback icon theme\n"
    "Directories=48x48/apps,scalable/apps\n"
    "\n"
    "[48x48/apps]\n"
    "Size=48\n"
    "Context=Applications\n"
    "Type=Threshold\n"
    "\n"
    "[scalable/apps]\n"
    "Size=48\n"
    "MinSize=1\n"
    "MaxSize=512\n"
    "Context=Applications\n"
    "Type=Scalable\n";

// Copies the widget's icon where the icon theme looks; the icon's name is
// then the application id. False when there is no usable picture.
bool installIcon(const fs::path& widgetFolder, const std::string& source,
                 const fs::path& iconFolder, const std::string& applicationId,
                 std::ostream& warnings) {
  const fs::path picture = widgetFolder / source;
  const std::string extension = lowerCase(picture.extension().string());
  // The formats an icon theme reads.
  if (extension != ".png" && extension != ".svg") {
    warnings << "corvane: the icon " << source
             << " is not a PNG or SVG picture; the window has no icon" << std::endl;
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(picture, ec)) {
    warnings << "corvane: the icon " << source << " is missing; the window has no icon"
             << std::endl;
    return false;
  }
  const fs::path theme = iconFolder / "hicolor";
  // Only this application's icon lives here; an older one of the other
  // format would be found as well.
  fs::remove(theme / "48x48" / "apps" / (applicationId + ".png"), ec);
  fs::remove(theme / "scalable" / "apps" / (applicationId + ".svg"), ec);
  const fs::path folder = theme / (extension == ".svg" ? "scalable" : "48x48") / "apps";
  fs::create_directories(folder, ec);
  fs::copy_file(picture, folder / (applicationId + extension), fs::copy_options::overwrite_existing,
                ec);
  if (ec || !base::writeFileAtomically(theme / "index.theme", kThemeIndex)) {
    warnings << "corvane: the icon " << source << " cannot be used"
             << (ec ? ": " + ec.message() : std::string()) << std::endl;
    return false;
  }
  return true;
}

}  // namespace

platform::gtk::WindowOptions windowOptionsFor(const fs::path& widgetFolder,
                                              const fs::path& iconFolder,
                                              const std::string& applicationId,
                                              std::ostream& warnings) {
  platform::gtk::WindowOptions options;
  const ConfigDict config =
      wgtParameters((widgetFolder / "config.xml").string()).value_or(ConfigDict::object());

  const auto name = config.find("name");
  const std::string title = name != config.end() && name->is_string() ? trimmed(*name) : "";
  options.title = title.empty() ? kUnnamedTitle : title;

  const auto icon = config.find("icon");
  if (icon != config.end() && icon->is_object() && icon->contains("src") &&
      (*icon)["src"].is_string() &&
      installIcon(widgetFolder, (*icon)["src"].get<std::string>(), iconFolder, applicationId,
                  warnings)) {
    options.iconFolder = iconFolder.string();
    options.iconName = applicationId;
  }

  std::vector<std::string> problems;
  const WindowPreferences preferences = windowPreferences(config, &problems);
  for (const std::string& problem : problems) {
    warnings << "corvane: config.xml: " << problem << std::endl;
  }
  options.width = preferences.width;
  options.height = preferences.height;
  options.minWidth = preferences.minWidth;
  options.minHeight = preferences.minHeight;
  options.resizable = preferences.resizable;
  options.fullscreen = preferences.fullscreen;
  return options;
}

}  // namespace corvane::program
