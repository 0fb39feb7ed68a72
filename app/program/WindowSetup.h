#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/gtk/GtkNativeWindow.h"

namespace corvane::program {

// The application window of the widget in `widgetFolder`, from its
// config.xml: the title from <name>, the icon from <icon>, the size and
// its limits from the window preferences. The icon is copied into
// `iconFolder` under the application id, where the window finds it by
// name. Preferences that cannot be used are reported to `warnings`.
platform::gtk::WindowOptions windowOptionsFor(const std::filesystem::path& widgetFolder,
                                              const std::filesystem::path& iconFolder,
                                              const std::string& applicationId,
                                              std::ostream& warnings);

}  // namespace corvane::program
