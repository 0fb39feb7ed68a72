#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/xmlhttp/EUExXmlHttp.h"

namespace corvane {

// zodXmlHttpMgr: HTTP GET and POST requests outside the web view, one per
// operation id, answered through zodXmlHttpMgr.onData and onPostProgress.
class EUExXmlHttpMgr : public EUExPlugin<EUExXmlHttpMgr> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExXmlHttpMgr() override;

  static const MethodTable& methodTable();
  static const OpIdArguments& opIdArguments();

  // (opId, method, url, timeOut in ms): creates the request; starts nothing.
  void open(const std::vector<std::string>& args);
  // (opId, dataType 0 text / 1 file, field name, value or path).
  void setPostData(const std::vector<std::string>& args);
  // (opId): starts the request, once.
  void send(const std::vector<std::string>& args);
  // (opId): cancels the request; no event follows.
  void close(const std::vector<std::string>& args);

  void clean() override;

  // --- Called by the requests -------------------------------------------------
  // onData with `data` already escaped for a single-quoted string; absent
  // shows as (null).
  void sendData(const std::string& opId, int status, const std::optional<std::string>& data);
  // Says in the page's console why request `opId` got no answer.
  void warnRequestFailed(const std::string& opId, const std::string& url, const std::string& why);
  // Says in the page's console that request `opId` was answered with an
  // error status (400 and above); other statuses say nothing.
  void warnErrorStatus(const std::string& opId, const std::string& url, long status);
  // Says in the page's console that request `opId` was stopped because its
  // answer grew past `limit` bytes.
  void warnAnswerTooLarge(const std::string& opId, const std::string& url, std::uint64_t limit);
  // The most answer text a request may keep for the page.
  std::uint64_t httpTextLimit() const;
  // The main loop's clock, which paces progress events.
  std::int64_t nowMs() const;
  void sendPostProgress(const std::string& opId, std::int64_t percent);
  // Drops a request that ended. It is destroyed here.
  void forget(const std::string& opId);

  // Requests one page may have in flight at once.
  static constexpr size_t kMaxInFlight = 64;

 private:
  // Whether the request under `opId` may go out now. When the page already
  // has as many in flight as it may, the request fails as an unanswered
  // one does and is forgotten.
  bool admitToSend(const std::string& opId);

  std::map<std::string, std::unique_ptr<EUExXmlHttp>> httpDict;
  bool warnedAboutLimit_ = false;
};

}  // namespace corvane
