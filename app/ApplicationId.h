#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

// The desktop's application id for a widget (the GApplication id, which
// the desktop also uses to group the widget's windows and to find its
// desktop entry): "org.corvane.app." followed by the widget's app id made
// valid, each character that an id may not hold replaced by "_" and each
// element that would start with a digit given a leading "_" (app id
// "30003003" gives "org.corvane.app._30003003"). A run with a home folder
// other than the widget's default one gets an element of its own, a hash of
// that folder, so that runs of one widget with separate homes are separate
// applications.
std::string applicationIdForWidget(const std::string& widgetAppId,
                                   const std::filesystem::path& home, bool isDefaultHome);

// The application id of a run of the widget in `widgetFolder` with `home`.
std::string applicationIdForRun(const std::filesystem::path& widgetFolder,
                                const std::filesystem::path& home);

// The running engine of a home folder leaves its application id there, so
// that later invocations with only that home (push, open, rotate) reach it
// whatever widget it runs.
void rememberApplicationId(const std::filesystem::path& home, const std::string& applicationId);
// The id the last engine of `home` left; absent when none did.
std::optional<std::string> rememberedApplicationId(const std::filesystem::path& home);

// The app id that the config.xml in `widgetFolder` gives; empty when there
// is none.
std::string widgetAppIdOf(const std::filesystem::path& widgetFolder);

}  // namespace corvane
