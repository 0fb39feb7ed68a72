#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/HttpClient.h"

namespace corvane {

class EUExXmlHttpMgr;

namespace platform {
class CookieJar;
}

// One request of zodXmlHttpMgr. A GET or a raw-text POST body goes out as
// a plain request; a POST of fields and files as a form.
class EUExXmlHttp {
 public:
  EUExXmlHttp(EUExXmlHttpMgr* owner, std::string opId, std::string method, std::string url,
              std::string timeOut);
  EUExXmlHttp(const EUExXmlHttp&) = delete;
  EUExXmlHttp& operator=(const EUExXmlHttp&) = delete;

  bool isPost() const;
  bool isGet() const;
  const std::string& method() const { return httpMethod; }
  bool mayStillSend() const { return isSending == 1; }
  net::FormBody* form() { return formRequest ? &*formRequest : nullptr; }
  // Records a file attached to the form: upload progress is measured
  // against the last one attached.
  void noteAttachedFile(std::int64_t length);

  // The whole body given as text: sent at once as a plain POST.
  void postRawBody(const std::string& body, platform::CookieJar* cookies);
  // send: starts the GET, or the form POST.
  void start(platform::CookieJar* cookies);

 private:
  void startPlain(const std::string& method, std::optional<std::string> body,
                  platform::CookieJar* cookies);
  void onPlainResponse(const net::ResponseHead& head);
  void onPlainBody(std::string_view block);
  // Keeps a block of the answer; false (and the request has ended, this
  // object with it) when the answer grew past what a page may be handed.
  bool keepBody(std::string_view block);
  // Download progress, at most once per percent and once per 100 ms, so
  // that a large answer does not flood the page with events.
  void reportProgress();
  void onPlainDone(const net::HttpOutcome& outcome);
  void onFormSent(std::int64_t bytes);
  void onFormDone(const net::HttpOutcome& outcome);
  std::chrono::milliseconds timeOut() const;

  std::string httpMethod;
  std::string httpID;
  EUExXmlHttpMgr* euexObj;
  std::string receiveData;
  std::string urlString;
  std::string timeOutString;
  std::optional<net::FormBody> formRequest;
  std::unique_ptr<net::HttpTransfer> formTransfer_;
  unsigned char isSending = 1;
  std::unique_ptr<net::HttpTransfer> connection_;
  std::int64_t receiveLen = 0;
  std::int64_t receiveTotalLength = 0;
  std::int64_t uploadFileLength = 0;
  std::int64_t sendLen = 0;
  unsigned char isSendProgress = 0;
  std::int64_t lastPercent_ = -1;
  std::optional<std::int64_t> lastProgressMs_;
};

}  // namespace corvane
