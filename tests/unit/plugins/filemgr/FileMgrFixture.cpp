/*
 * Turns the script lines evaluated by a plugin call into values that tests can compare. A call
 * goes through run(), which drops console warnings; answer() builds on it, insists on exactly one
 * line and hands that to parseAnswer(). For comparing whole lines, intLine() and errorLine() build
 * the expected text character by character, so they must follow the plugin's format exactly. The
 * byte helpers go straight to the disk, which lets tests prepare and check files without the
 * plugin.
 */
#include "FileMgrFixture.h"

#include "support/ScriptStringDecoder.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace corvane::testing {

// For "if(f!=null){f(5,2,'a');}" nameEnd is 4 and the name is "f". The 8 characters of "!=null){"
// put the call at 12, its arguments start at 14, and without the closing ");}" they read
// "5,2,'a'".
std::optional<Answer> parseAnswer(const std::string& line) {
  if (!line.starts_with("if(")) {
    return std::nullopt;
  }
  const size_t nameEnd = line.find("!=null){");
  if (nameEnd == std::string::npos) {
    return std::nullopt;
  }
  Answer answer;
  answer.name = line.substr(3, nameEnd - 3);
  const std::string call = answer.name + "(";
  size_t at = nameEnd + 8;
  // The function called must be the one that was tested for null. The call text ends in "(", which
  // ");}" does not contain, so the two cannot overlap and the length computed below cannot drop
  // under zero.
  if (line.compare(at, call.size(), call) != 0 || !line.ends_with(");}")) {
    return std::nullopt;
  }
  at += call.size();
  std::string inside = line.substr(at, line.size() - at - 3);
  std::istringstream numbers(inside);
  char comma1 = 0;
  char comma2 = 0;
  if (!(numbers >> answer.opId >> comma1 >> answer.second >> comma2) || comma1 != ',' ||
      comma2 != ',') {
    return std::nullopt;
  }
  // The rest is taken raw, so commas and blanks inside the text survive, where >> would skip
  // leading blanks.
  std::string rest(std::istreambuf_iterator<char>(numbers), {});
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (rest.size() >= 2 && rest.front() == '\'' && rest.back() == '\'') {
    std::optional<std::string> value = decodeScriptString(rest.substr(1, rest.size() - 2));
    if (!value) {
      return std::nullopt;
    }
    answer.quoted = true;
    answer.value = *value;
  } else {
    answer.value = rest;
  }
  return answer;
}

std::vector<std::string> FileMgrTest::run(const std::string& method,
                                          const std::vector<std::string>& args) {
  std::vector<std::string> lines = harness.call("zodFileMgr", method, args);
  // Paths outside the application are explained in the page's console;
  // those lines are not answers.
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("console.warn("); });
  return lines;
}

Answer FileMgrTest::answer(const std::string& method, const std::vector<std::string>& args) {
  std::vector<std::string> lines = run(method, args);
  // An ASSERT macro cannot be used in a function that returns a value. The failure is recorded and
  // an empty Answer returned, so a caller comparing with "0" fails as well.
  EXPECT_EQ(lines.size(), 1u) << method;
  if (lines.size() != 1) {
    return {};
  }
  std::optional<Answer> parsed = parseAnswer(lines.front());
  EXPECT_TRUE(parsed.has_value()) << lines.front();
  return parsed.value_or(Answer{});
}

std::string FileMgrTest::intLine(const std::string& name, int opId, int value) {
  return "if(" + name + "!=null){" + name + "(" + std::to_string(opId) + ",2," +
         std::to_string(value) + ");}";
}

std::string FileMgrTest::errorLine(int opId, int code, const std::string& description) {
  // The description is inserted without escaping, so it must not contain quotes or backslashes.
  return "if(zodCorvane.cbError!=null){zodCorvane.cbError(" + std::to_string(opId) + "," +
         std::to_string(code) + ",'" + description + "');}";
}

void FileMgrTest::writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Existing content is replaced, and the stream closes on return, so the bytes can be read by the
  // next statement.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string FileMgrTest::readBytes(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string, so use fs::exists where a missing file
  // has to be told from an empty one.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvane::testing
