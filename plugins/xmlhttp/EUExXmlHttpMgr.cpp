/*
 * Keeps a page's HTTP requests in a map keyed by operation id and reports on them by evaluating
 * script in the view. open stores a request, setPostData fills its body, and send starts it; a
 * text body without a field name starts it from setPostData already. Both ways of starting pass
 * admitToSend, which counts the started requests still in the map, so a request counts against the
 * limit until its entry is gone. The map owns the requests, so close, clean and forget destroy
 * what they remove.
 */
#include "plugins/xmlhttp/EUExXmlHttpMgr.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "net/TextLimit.h"
#include "platform/Platform.h"

namespace corvane {

namespace {

// The kinds of setPostData.
constexpr int kPostText = 0;
constexpr int kPostFile = 1;
constexpr const char* kDuplicateOpId = "对象已存在，不能重复创建";

platform::CookieJar* cookiesOf(PluginHost* view) {
  return view != nullptr ? view->platform().cookieJar() : nullptr;
}

std::string unsentMethod(const std::string& method) {
  return "the method \"" + method + "\" is not one this engine sends (GET or POST), so the " +
         "request never starts";
}

}  // namespace

EUExXmlHttpMgr::~EUExXmlHttpMgr() {
  clean();
}

// The 0 is the position at which the methods below read the operation id from their arguments.
const EUExXmlHttpMgr::OpIdArguments& EUExXmlHttpMgr::opIdArguments() {
  static const OpIdArguments table{
      {"open", 0},
      {"setPostData", 0},
      {"send", 0},
      {"close", 0},
  };
  return table;
}

const EUExXmlHttpMgr::MethodTable& EUExXmlHttpMgr::methodTable() {
  static const MethodTable table{
      {"open", &EUExXmlHttpMgr::open},
      {"setPostData", &EUExXmlHttpMgr::setPostData},
      {"send", &EUExXmlHttpMgr::send},
      {"close", &EUExXmlHttpMgr::close},
  };
  return table;
}

void EUExXmlHttpMgr::open(const std::vector<std::string>& args) {
  const std::string& opId = arg(args, 0);
  // An id stays taken until its request leaves the map. A second open is answered with -1 and
  // leaves the first request as it was.
  if (httpDict.count(opId) != 0) {
    // sendData pastes its data into a single-quoted script string as it stands, so the text is
    // converted before the call.
    sendData(opId, -1, BUtility::getTransferredString(kDuplicateOpId));
    return;
  }
  auto request =
      std::make_unique<EUExXmlHttp>(this, opId, arg(args, 1), arg(args, 2), arg(args, 3));
  // An unknown method only draws a warning. The request is stored all the same and holds its id.
  if (!request->isGet() && !request->isPost()) {
    warnArgument(unsentMethod(arg(args, 1)));
  }
  httpDict[opId] = std::move(request);
}

void EUExXmlHttpMgr::setPostData(const std::vector<std::string>& args) {
  auto it = httpDict.find(arg(args, 0));
  if (it == httpDict.end() || !it->second->isPost()) {
    return;
  }
  EUExXmlHttp& request = *it->second;
  const std::string& dataType = arg(args, 1);
  const std::string& field = arg(args, 2);
  const std::string& value = arg(args, 3);
  const int type = opIdValue(dataType);
  if (type == kPostText) {
    // A named field joins the form and waits for send. Without a name the value is the whole body:
    // ("7", "0", "", "a=1") posts a=1 at once.
    if (!field.empty()) {
      request.form()->setField(field, value);
    } else if (admitToSend(it->first)) {
      // Reached only when admitted. A refusal has already destroyed the request, so neither
      // `request` nor `it` may be used after it.
      request.postRawBody(value, cookiesOf(meBrwView()));
    }
  } else if (type == kPostFile) {
    const auto path = absPath(value, base::PathAccess::Read);
    std::error_code ec;
    // A refused path, a missing file or a folder attaches nothing, and the page gets no event. The
    // error code keeps the file check from throwing.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
      return;
    }
    request.form()->addFile(field, *path);
    request.noteAttachedFile(static_cast<std::int64_t>(std::filesystem::file_size(*path, ec)));
  }
}

void EUExXmlHttpMgr::send(const std::vector<std::string>& args) {
  auto it = httpDict.find(arg(args, 0));
  // The order matters: admitToSend erases the request it refuses, so a repeated send must be
  // stopped by mayStillSend first, or at the limit it would cancel a request already under way.
  if (it == httpDict.end() || !it->second->mayStillSend() || !admitToSend(it->first)) {
    return;
  }
  if (!it->second->isGet() && !it->second->isPost()) {
    warnArgument(unsentMethod(it->second->method()));
  }
  it->second->start(cookiesOf(meBrwView()));
}

bool EUExXmlHttpMgr::admitToSend(const std::string& opId) {
  // The request being admitted has not started and so is not counted. With 63 in flight it becomes
  // the 64th; with 64 it is refused.
  const auto inFlight = std::count_if(httpDict.begin(), httpDict.end(), [](const auto& entry) {
    return !entry.second->mayStillSend();
  });
  if (static_cast<size_t>(inFlight) < kMaxInFlight) {
    return true;
  }
  // One warning per page is enough: clean() clears the flag, while the -1 below goes out for each
  // refused request.
  if (!warnedAboutLimit_) {
    warnedAboutLimit_ = true;
    warnAuthor("corvane: zodXmlHttpMgr keeps at most " + std::to_string(kMaxInFlight) +
               " requests of a page in flight; request " + opId +
               " and others beyond that fail until earlier ones end");
  }
  const std::string key = opId;  // `opId` may belong to the request forgotten
  // An empty string rather than an absent one, so the page receives '' and not (null).
  sendData(key, -1, std::string());
  forget(key);
  return false;
}

void EUExXmlHttpMgr::close(const std::vector<std::string>& args) {
  httpDict.erase(arg(args, 0));
}

void EUExXmlHttpMgr::clean() {
  // Destroying a request cancels its transfers without an event.
  httpDict.clear();
  warnedAboutLimit_ = false;
}

void EUExXmlHttpMgr::warnRequestFailed(const std::string& opId, const std::string& url,
                                       const std::string& why) {
  warnAuthor("corvane: zodXmlHttpMgr request " + opId + " to " + url +
             " failed: " + (why.empty() ? "no answer" : why));
}

void EUExXmlHttpMgr::warnAnswerTooLarge(const std::string& opId, const std::string& url,
                                        std::uint64_t limit) {
  warnAuthor("corvane: zodXmlHttpMgr request " + opId + " to " + url +
             " was stopped: " + net::answerTooLargeReason(limit));
}

void EUExXmlHttpMgr::warnErrorStatus(const std::string& opId, const std::string& url, long status) {
  if (status >= 400) {
    warnAuthor("corvane: zodXmlHttpMgr request " + opId + " to " + url +
               " was answered with the HTTP status " + std::to_string(status));
  }
}

// The result is in bytes; without a view the default, counted in megabytes, is converted here.
std::uint64_t EUExXmlHttpMgr::httpTextLimit() const {
  return meBrwView() != nullptr ? meBrwView()->httpTextLimit()
                                : net::kDefaultHttpTextLimitMb * kMebibyte;
}

// Without a view the clock stands still at 0.
std::int64_t EUExXmlHttpMgr::nowMs() const {
  return meBrwView() != nullptr ? meBrwView()->platform().mainLoop().nowMs() : 0;
}

// The id goes in as a number and the data in quotes: id "7", status -1 and empty data call
// onData(7,-1,''). A page that set no handler is left alone.
void EUExXmlHttpMgr::sendData(const std::string& opId, int status,
                              const std::optional<std::string>& data) {
  evaluateInView("if(zodXmlHttpMgr.onData!=null){zodXmlHttpMgr.onData(" +
                 std::to_string(opIdValue(opId)) + "," + std::to_string(status) + ",'" +
                 data.value_or("(null)") + "')}");
}

void EUExXmlHttpMgr::sendPostProgress(const std::string& opId, std::int64_t percent) {
  evaluateInView("if(zodXmlHttpMgr.onPostProgress){zodXmlHttpMgr.onPostProgress(" +
                 std::to_string(opIdValue(opId)) + "," + std::to_string(percent) + ")}");
}

void EUExXmlHttpMgr::forget(const std::string& opId) {
  const std::string key = opId;  // `opId` may belong to the request erased
  httpDict.erase(key);
}

}  // namespace corvane
