/*
 * Splits the script lines that plugins send to the page into console warnings, which pile up in
 * one list, and the remaining answers, which tests compare whole. The free functions build
 * expected answers in the exact text form the plugins use, and a plain picture serves as a camera
 * frame.
 */
#pragma once

#include <string>
#include <vector>

#include "support/PluginHarness.h"

namespace corvane::testing {

// The page's answers to a media plugin call, with the author's warnings
// kept apart.
struct MediaPage {
  explicit MediaPage(PluginHarness& pluginHarness) : harness(pluginHarness) {}

  std::vector<std::string> call(const std::string& object, const std::string& method,
                                const std::vector<std::string>& args = {}) {
    return withoutWarnings(harness.call(object, method, args));
  }
  std::vector<std::string> answers() { return withoutWarnings(harness.takeEvaluated()); }
  // Runs what the plugins left for the next turn of the loop, then reads.
  std::vector<std::string> answersAfterLoop() {
    // Order matters: reading first would miss lines that the pending work has yet to produce.
    harness.platform.loop.runPending();
    return answers();
  }
  std::vector<std::string> withoutWarnings(std::vector<std::string> lines) {
    // The predicate has a side effect: each line it removes is kept in `warnings`, so none is
    // lost.
    std::erase_if(lines, [this](const std::string& line) {
      if (line.starts_with("console.warn(")) {
        warnings.push_back(line);
        return true;
      }
      return false;
    });
    return lines;
  }
  // Matches a part of any warning since construction, as the list is never cleared here.
  bool warned(const std::string& part) const {
    for (const std::string& line : warnings) {
      if (line.find(part) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  PluginHarness& harness;
  std::vector<std::string> warnings;
};

// The text is pasted in unescaped, so a quote in `description` would not match an escaped answer.
inline std::string errorLine(int code, const std::string& description) {
  return "if(zodCorvane.cbError!=null){zodCorvane.cbError(0," + std::to_string(code) + ",'" +
         description + "');}";
}

inline std::string textAnswer(const std::string& name, const std::string& text) {
  return "if(" + name + "!=null){" + name + "(0,0,'" + text + "');}";
}

inline std::string intAnswer(const std::string& name, int value) {
  return "if(" + name + "!=null){" + name + "(0,2," + std::to_string(value) + ");}";
}

// A camera picture of `width` × `height` RGBA.
inline platform::MediaFrame picture(int width, int height) {
  platform::MediaFrame frame;
  frame.width = width;
  frame.height = height;
  frame.bytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
  return frame;
}

}  // namespace corvane::testing
