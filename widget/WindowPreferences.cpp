/*
 * Reads window settings from the "preferences" object of a configuration dictionary into a struct
 * that starts with the defaults. Each value is fetched as text by preference, trimmed and checked,
 * and replaces its default only when valid. Rejected values are reported if the caller passed a
 * `problems` list. The sizes are reconciled with their minimums last, once all are read.
 */
#include "widget/WindowPreferences.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace corvane {

namespace {

// A value that is not a string, such as the bare number 640, counts as absent, so the default
// stands without a complaint.
std::optional<std::string> preference(const ConfigDict& dictionary, const char* name) {
  if (!dictionary.is_object()) {
    return std::nullopt;
  }
  const auto preferences = dictionary.find("preferences");
  if (preferences == dictionary.end() || !preferences->is_object()) {
    return std::nullopt;
  }
  const auto found = preferences->find(name);
  if (found == preferences->end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  // A non-blank character exists by now, so this search succeeds: "  640 " gives positions 2 and
  // 4, hence length 3.
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void complain(std::vector<std::string>* problems, const char* name, const std::string& value,
              const std::string& expected) {
  if (problems != nullptr) {
    problems->push_back("the preference \"" + std::string(name) + "\" is \"" + value +
                        "\", which is not " + expected + "; the default is used");
  }
}

// A size in logical pixels: digits only, within the range a screen has.
void readSize(const ConfigDict& dictionary, const char* name, int& target,
              std::vector<std::string>* problems) {
  const auto raw = preference(dictionary, name);
  if (!raw) {
    return;
  }
  const std::string text = trimmed(*raw);
  int value = 0;
  // Parsing stops at the first character that does not fit, so "640px" gives 640 but fails the end
  // check. A number too large for int sets `error`; 100 and 16384 themselves are accepted.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value < WindowPreferences::kSmallest || value > WindowPreferences::kLargest) {
    complain(problems, name, *raw,
             "a whole number from " + std::to_string(WindowPreferences::kSmallest) + " to " +
                 std::to_string(WindowPreferences::kLargest));
    return;
  }
  target = value;
}

void readSwitch(const ConfigDict& dictionary, const char* name, bool& target,
                std::vector<std::string>* problems) {
  const auto raw = preference(dictionary, name);
  if (!raw) {
    return;
  }
  const std::string text = trimmed(*raw);
  // The comparison is exact, so "True" or "1" is reported and leaves `target` unchanged.
  if (text == "true") {
    target = true;
  } else if (text == "false") {
    target = false;
  } else {
    complain(problems, name, *raw, "\"true\" or \"false\"");
  }
}

}  // namespace

WindowPreferences windowPreferences(const ConfigDict& dictionary,
                                    std::vector<std::string>* problems) {
  WindowPreferences result;
  readSize(dictionary, "width", result.width, problems);
  readSize(dictionary, "height", result.height, problems);
  readSize(dictionary, "min-width", result.minWidth, problems);
  readSize(dictionary, "min-height", result.minHeight, problems);
  readSwitch(dictionary, "resizable", result.resizable, problems);
  readSwitch(dictionary, "fullscreen", result.fullscreen, problems);
  // The window cannot open smaller than it may ever be.
  result.width = std::max(result.width, result.minWidth);
  // With only "min-height" given as 800, the default height of 700 becomes 800. This adjustment is
  // not reported in `problems`.
  result.height = std::max(result.height, result.minHeight);
  return result;
}

}  // namespace corvane
