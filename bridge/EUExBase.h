#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/AppContainer.h"

namespace corvane {

class PluginHost;

// Error kinds of the seven-digit error codes 1 PP MM EE.
enum class ErrorKind {
  BadArgument = 1,    // "参数错误"
  FileMissing = 2,    // "文件不存在"
  BadFileFormat = 3,  // "文件格式错误"
  FileNotOpen = 4,    // "文件未打开错误"
  SaveFailed = 5,     // "保存文件失败"
  NotSupported = 8,   // "设备不支持错误"
};

// The description page script receives with each error kind.
std::string_view errorKindDescription(ErrorKind kind);
// 1 PP MM EE, e.g. errorCode(9, 7, ErrorKind::FileMissing) == 1090702.
int errorCode(int pluginNumber, int methodNumber, ErrorKind kind);
// The integer value of an operation-id argument: its leading decimal digits, 0 when none.
int opIdValue(std::string_view text);

// Data types of result callbacks.
enum DataType { kDataText = 0, kDataJson = 1, kDataInt = 2 };

// Base of every plugin. A plugin serves one script object for one page view
// and answers the page by evaluating script lines in that view.
class EUExBase {
 public:
  // initWithBrwView: binds the plugin to the view whose script created it.
  explicit EUExBase(PluginHost* view) : meBrwView_(view) {}
  virtual ~EUExBase() = default;
  EUExBase(const EUExBase&) = delete;
  EUExBase& operator=(const EUExBase&) = delete;

  // Calls the script method `name`. False when the plugin has no such method.
  virtual bool invokeMethod(const std::string& name, const std::vector<std::string>& args) = 0;
  // Cancels everything started for the current page and empties the
  // plugin's tables; afterwards the plugin serves a new page as if new.
  virtual void clean() {}

  // "if(name!=null){name(opId,dataType,'strData');}" with `strData` already
  // escaped for a single-quoted script string; absent shows as (null).
  void jsSuccessWithName(const std::string& name, int opId, int dataType,
                         const std::optional<std::string>& strData);
  // "if(name!=null){name(opId,dataType,intData);}".
  void jsSuccessWithName(const std::string& name, int opId, int dataType, int intData);
  // Escapes `text` and sends it as a text result; an empty text arrives as ''.
  void jsSuccessWithText(const std::string& name, int opId, int dataType, std::string_view text);
  // Reports an error to zodCorvane.cbError; `errorDes` may be percent-escaped.
  void jsFailedWithOpId(int opId, int errorCode, const std::string& errorDes);
  void jsFailedWithOpId(int opId, int pluginNumber, int methodNumber, ErrorKind kind);
  // Turns a path argument into a file-system path the page may reach for
  // `access`; absent when it cannot be resolved or lies outside the
  // application's folders.
  std::optional<std::string> absPath(const std::string& path, base::PathAccess access) const;
  // A file-system path the plugin formed itself, when the page may reach it.
  std::optional<std::string> admitPath(const std::string& path, base::PathAccess access) const;

  // The page view the plugin serves (borrowed).
  PluginHost* meBrwView() const { return meBrwView_; }

  // Names the script call about to run ("zodXmlHttpMgr.open"), so that a
  // warning about its arguments can say which call it was.
  void beginCall(std::string name) {
    currentCall_ = std::move(name);
    warnedAboutArguments_ = false;
  }

 protected:
  // Evaluates a line in the plugin's view, without waiting for a result.
  void evaluateInView(const std::string& script) const;
  // Tells the widget's author why a call failed: a warning in the page's
  // console and a line in the engine log.
  void warnAuthor(const std::string& message) const;
  // Tells the author what was wrong with the arguments of the current call:
  // "corvane: zodXmlHttpMgr.open: <problem>". Once per call: the first
  // problem found is the one told.
  void warnArgument(const std::string& problem) const;
  // Warns when an opId argument is not a number (it counts as 0).
  void checkOpIdArgument(const std::string& text);

 private:
  PluginHost* meBrwView_;
  std::string currentCall_;
  mutable bool warnedAboutArguments_ = false;
};

// Base of concrete plugins: dispatches script methods through the table the
// plugin declares as `static const MethodTable& methodTable()`.
template <class Derived>
class EUExPlugin : public EUExBase {
 public:
  using EUExBase::EUExBase;
  using Method = void (Derived::*)(const std::vector<std::string>& args);
  using MethodTable = std::unordered_map<std::string_view, Method>;
  // Which argument of a method is its operation id, for plugins that
  // declare `static const OpIdArguments& opIdArguments()`.
  using OpIdArguments = std::unordered_map<std::string_view, size_t>;

  bool invokeMethod(const std::string& name, const std::vector<std::string>& args) override {
    const MethodTable& table = Derived::methodTable();
    auto it = table.find(name);
    if (it == table.end()) {
      return false;
    }
    if constexpr (requires { Derived::opIdArguments(); }) {
      const OpIdArguments& opIds = Derived::opIdArguments();
      if (auto at = opIds.find(name); at != opIds.end()) {
        checkOpIdArgument(arg(args, at->second));
      }
    }
    (static_cast<Derived*>(this)->*(it->second))(args);
    return true;
  }

 protected:
  // The argument at `index`, or `fallback` when the page passed fewer.
  static const std::string& arg(const std::vector<std::string>& args, size_t index,
                                const std::string& fallback = emptyString()) {
    return index < args.size() ? args[index] : fallback;
  }

 private:
  static const std::string& emptyString() {
    static const std::string empty;
    return empty;
  }
};

}  // namespace corvane
