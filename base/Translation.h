#pragma once

#include <filesystem>

namespace corvane {

// The gettext domain of the texts the engine draws itself.
inline constexpr const char* kTextDomain = "corvane";

// Reads the engine's translations from `localeFolder`, which holds
// <language>/LC_MESSAGES/corvane.mo (the bundle's "locale" folder).
void useTranslations(const std::filesystem::path& localeFolder);

// The user's language's form of a text the engine draws itself (labels,
// buttons and pages of its own); the English text when there is none.
// Texts that pages receive never go through here: pages compare them.
const char* tr(const char* english);

// Marks an English text kept in a constant for the catalogs; the constant is
// translated with tr() where it is shown.
constexpr const char* N_(const char* english) {
  return english;
}

}  // namespace corvane
