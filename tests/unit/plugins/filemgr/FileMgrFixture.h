#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugins/filemgr/EUExFileMgr.h"
#include "support/PluginHarness.h"

namespace corvane::testing {

// One answer line, "if(name!=null){name(a,b,'text');}" or with an integer
// in place of the text; zodCorvane.cbError lines have the same shape.
struct Answer {
  std::string name;
  int opId = 0;
  int second = 0;  // the data type, or an error's code
  bool quoted = false;
  std::string value;  // the text as the page's script reads it, or the integer
};

// Reads an answer line as the page's script engine would, decoding the
// single-quoted text. Absent when the line does not have that shape or the
// text would not survive as a script string.
std::optional<Answer> parseAnswer(const std::string& line);

// A page view with zodFileMgr registered.
class FileMgrTest : public ::testing::Test {
 protected:
  FileMgrTest() { harness.registerPlugin<EUExFileMgr>("EUExFileMgr"); }

  // The lines a call evaluated after the command queue's shift.
  std::vector<std::string> run(const std::string& method, const std::vector<std::string>& args);
  // The single answer a call gave; a failed expectation when there is not
  // exactly one.
  Answer answer(const std::string& method, const std::vector<std::string>& args);
  // The integer form "name(opId,2,value)" for methods answering 0/1.
  static std::string intLine(const std::string& name, int opId, int value);
  static std::string errorLine(int opId, int code, const std::string& description);

  std::filesystem::path wgt(const std::string& name) const {
    return harness.widgetDataFolder() / name;
  }
  static void writeBytes(const std::filesystem::path& path, const std::string& bytes);
  static std::string readBytes(const std::filesystem::path& path);

  PluginHarness harness;
};

}  // namespace corvane::testing
