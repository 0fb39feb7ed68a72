/*
 * Gives plugins their way back to the page: results and errors become script lines that all leave
 * through evaluateInView, which does nothing when there is no view. Path arguments are resolved
 * against the page's URL in absPath and then put to the view's container by admitPath. Warnings go
 * to the engine log and the page's console, those about arguments at most once between two
 * beginCall calls.
 */
#include "bridge/EUExBase.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "base/AbsPath.h"
#include "base/BUtility.h"
#include "bridge/PluginHost.h"

namespace corvane {

std::string_view errorKindDescription(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::BadArgument:
      return "参数错误";
    case ErrorKind::FileMissing:
      return "文件不存在";
    case ErrorKind::BadFileFormat:
      return "文件格式错误";
    case ErrorKind::FileNotOpen:
      return "文件未打开错误";
    case ErrorKind::SaveFailed:
      return "保存文件失败";
    case ErrorKind::NotSupported:
      return "设备不支持错误";
  }
  return {};
}

int errorCode(int pluginNumber, int methodNumber, ErrorKind kind) {
  // Method numbers must stay below 100, or they carry into the plugin field: plugin 9 with method
  // 100 gives the same code as plugin 10 with method 0.
  return 1000000 + pluginNumber * 10000 + methodNumber * 100 + static_cast<int>(kind);
}

int opIdValue(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    // Scanning stops at the first non-digit, so "12ab" gives 12 and "-5" gives 0.
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      break;
    }
    value = value * 10 + (c - '0');
    // Testing after each digit keeps the value small enough that the next multiplication cannot
    // overflow; "2147483648" gives 2147483647.
    if (value > 0x7FFFFFFF) {
      return 0x7FFFFFFF;
    }
  }
  return static_cast<int>(value);
}

namespace {

// "if(name!=null){name(opId,dataType,'": a callback line up to its text.
void appendCallbackHead(std::string& line, const std::string& name, int opId, int dataType) {
  // The test skips a callback the page left unset, since undefined also compares equal to null
  // here.
  line += "if(";
  line += name;
  line += "!=null){";
  line += name;
  line += '(';
  line += std::to_string(opId);
  line += ',';
  line += std::to_string(dataType);
  line += ",'";
}

constexpr std::string_view kCallbackTail = "');}";

}  // namespace

void EUExBase::jsSuccessWithName(const std::string& name, int opId, int dataType,
                                 const std::optional<std::string>& strData) {
  std::string line;
  const std::string& data = strData ? *strData : std::string("(null)");
  // The fixed text takes 19 characters and two ints at most 22, so 48 spares the line a
  // reallocation.
  line.reserve(name.size() * 2 + data.size() + 48);
  appendCallbackHead(line, name, opId, dataType);
  line += data;
  line += kCallbackTail;
  evaluateInView(line);
}

// The number goes in without quotes, so the page's callback receives a number and not a string.
void EUExBase::jsSuccessWithName(const std::string& name, int opId, int dataType, int intData) {
  evaluateInView("if(" + name + "!=null){" + name + "(" + std::to_string(opId) + "," +
                 std::to_string(dataType) + "," + std::to_string(intData) + ");}");
}

void EUExBase::jsSuccessWithText(const std::string& name, int opId, int dataType,
                                 std::string_view text) {
  // Escaped straight into the line: answers run to megabytes.
  std::string line;
  // The extra eighth is room for escapes; a text that needs more only makes the line grow.
  line.reserve(name.size() * 2 + text.size() + text.size() / 8 + 48);
  appendCallbackHead(line, name, opId, dataType);
  if (!BUtility::appendTransferredString(line, text)) {
    line += "(null)";
  }
  line += kCallbackTail;
  evaluateInView(line);
}

void EUExBase::jsFailedWithOpId(int opId, int errorCode, const std::string& errorDes) {
  // Percent-escapes are undone before script escaping, so a quote written as "%27" is escaped like
  // a plain one. A description that does not decode is used as given.
  auto unescaped = BUtility::unescapePercent(errorDes);
  auto escaped = BUtility::getTransferredString(unescaped ? *unescaped : errorDes);
  evaluateInView("if(zodCorvane.cbError!=null){zodCorvane.cbError(" + std::to_string(opId) + "," +
                 std::to_string(errorCode) + ",'" + escaped.value_or(std::string()) + "');}");
}

void EUExBase::jsFailedWithOpId(int opId, int pluginNumber, int methodNumber, ErrorKind kind) {
  jsFailedWithOpId(opId, errorCode(pluginNumber, methodNumber, kind),
                   std::string(errorKindDescription(kind)));
}

std::optional<std::string> EUExBase::absPath(const std::string& path,
                                             base::PathAccess access) const {
  if (meBrwView_ == nullptr) {
    return std::nullopt;
  }
  PluginHost* view = meBrwView_;
  if (path.empty()) {
    warnArgument("no path was given");
    return std::nullopt;
  }
  std::optional<std::string> resolved =
      base::resolveAbsPath(path, view->currentUrl(), [view] { return view->widgetPlace(); });
  // An unresolved path ends here without a warning; only a path that resolves and is then refused
  // is explained to the author.
  if (!resolved) {
    return std::nullopt;
  }
  std::optional<std::string> admitted = admitPath(*resolved, access);
  if (!admitted) {
    // The method answers its failure as for a missing file; the author
    // also learns why.
    // The path as the system would take it: a page-relative "/etc/x"
    // resolves to ".../widget//etc/x", which nobody should have to read.
    const std::string shown = std::filesystem::path(*resolved).lexically_normal().string();
    const std::string message = "corvane: " + shown + " is outside what this page may " +
                                (access == base::PathAccess::Write ? "change" : "read") +
                                " (the application's folders)";
    warnAuthor(message);
  }
  return admitted;
}

void EUExBase::warnArgument(const std::string& problem) const {
  if (warnedAboutArguments_) {
    return;
  }
  // The flag is mutable because const methods such as absPath warn too; beginCall clears it.
  warnedAboutArguments_ = true;
  warnAuthor("corvane: " + (currentCall_.empty() ? std::string("a call") : currentCall_) + ": " +
             problem);
}

void EUExBase::checkOpIdArgument(const std::string& text) {
  // Looking at the first character is enough to agree with opIdValue: "12ab" passes and counts as
  // 12.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
    return;
  }
  warnArgument(text.empty() ? "no opId was given, so its answers report 0"
                            : "the opId \"" + text + "\" is not a number, so its answers report 0");
}

void EUExBase::warnAuthor(const std::string& message) const {
  BUtility::writeLog(message);
  evaluateInView("console.warn('" + BUtility::getTransferredString(message).value_or("") + "');");
}

std::optional<std::string> EUExBase::admitPath(const std::string& path,
                                               base::PathAccess access) const {
  // Without a view there is no container to ask, so no path is admitted.
  if (meBrwView_ == nullptr) {
    return std::nullopt;
  }
  return meBrwView_->container().admit(path, access);
}

void EUExBase::evaluateInView(const std::string& script) const {
  if (meBrwView_ != nullptr) {
    meBrwView_->evaluateEngineScript(script);
  }
}

}  // namespace corvane
