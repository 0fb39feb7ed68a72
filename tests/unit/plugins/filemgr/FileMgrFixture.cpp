#include "FileMgrFixture.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace corvane::testing {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The value of a single-quoted script string's inside.
std::optional<std::string> scriptStringValue(std::string_view body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r' || body.substr(i, 3) == "\xE2\x80\xA8" ||
        body.substr(i, 3) == "\xE2\x80\xA9") {
      return std::nullopt;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == body.size()) {
      return std::nullopt;
    }
    const char e = body[i];
    const size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 0;
    if (digits > 0) {
      unsigned code = 0;
      for (size_t k = 1; k <= digits; ++k) {
        if (i + k >= body.size() || hexDigit(body[i + k]) < 0) {
          return std::nullopt;
        }
        code = code * 16 + static_cast<unsigned>(hexDigit(body[i + k]));
      }
      appendUtf8(out, code);
      i += digits;
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 't') {
      out += '\t';
    } else if (e == '\n') {
      // A line continuation adds nothing.
    } else {
      out += e;
    }
  }
  return out;
}

}  // namespace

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
  std::string rest(std::istreambuf_iterator<char>(numbers), {});
  if (rest.size() >= 2 && rest.front() == '\'' && rest.back() == '\'') {
    std::optional<std::string> value = scriptStringValue(rest.substr(1, rest.size() - 2));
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
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines.front(), "zod.queue.commands.shift();");
    lines.erase(lines.begin());
  }
  return lines;
}

Answer FileMgrTest::answer(const std::string& method, const std::vector<std::string>& args) {
  std::vector<std::string> lines = run(method, args);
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
  return "if(zodCorvane.cbError!=null){zodCorvane.cbError(" + std::to_string(opId) + "," +
         std::to_string(code) + ",'" + description + "');}";
}

void FileMgrTest::writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string FileMgrTest::readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvane::testing
