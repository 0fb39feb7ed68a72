#include "plugins/xmlhttp/EUExXmlHttp.h"

#include <algorithm>
#include <cctype>

#include "base/BUtility.h"
#include "bridge/EUExBase.h"
#include "plugins/xmlhttp/EUExXmlHttpMgr.h"

namespace corvane {

namespace {

constexpr const char* kDefaultTimeOut = "20000";
constexpr std::int64_t kProgressIntervalMs = 100;

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

EUExXmlHttp::EUExXmlHttp(EUExXmlHttpMgr* owner, std::string opId, std::string method,
                         std::string url, std::string timeOut)
    : httpMethod(std::move(method)),
      httpID(std::move(opId)),
      euexObj(owner),
      urlString(std::move(url)),
      timeOutString(opIdValue(timeOut) == 0 ? kDefaultTimeOut : std::move(timeOut)) {
  if (isPost()) {
    formRequest.emplace();
  }
}

bool EUExXmlHttp::isPost() const {
  return lowered(httpMethod) == "post";
}

bool EUExXmlHttp::isGet() const {
  return lowered(httpMethod) == "get";
}

std::chrono::milliseconds EUExXmlHttp::timeOut() const {
  // Milliseconds as given: a time-out under a second stays one, where
  // whole seconds would turn it into 0, which the transport reads as none.
  return std::chrono::milliseconds(std::max(1, opIdValue(timeOutString)));
}

void EUExXmlHttp::noteAttachedFile(std::int64_t length) {
  uploadFileLength = length;
  sendLen = 0;
}

void EUExXmlHttp::postRawBody(const std::string& body, platform::CookieJar* cookies) {
  // This request has its answer coming: a later send must not start the
  // (empty) form as a second request with a second answer.
  isSending = 0;
  startPlain("POST", body, cookies);
}

void EUExXmlHttp::start(platform::CookieJar* cookies) {
  isSending = 0;
  if (isGet()) {
    startPlain("GET", std::nullopt, cookies);
    return;
  }
  if (!formRequest) {
    return;  // neither GET nor POST: nothing starts
  }
  net::HttpRequest request;
  request.url = urlString;
  request.method = "POST";
  request.timeout = timeOut();
  request.form = *formRequest;
  request.cookies = cookies;
  net::HttpEvents events;
  events.onResponse = [this](const net::ResponseHead& head) {
    if (head.contentLength) {
      receiveTotalLength = *head.contentLength;
      isSendProgress = 1;
    }
  };
  events.onBody = [this](std::string_view block) { keepBody(block); };
  events.onSent = [this](std::int64_t bytes) { onFormSent(bytes); };
  events.onDone = [this](const net::HttpOutcome& outcome) { onFormDone(outcome); };
  formTransfer_ = net::engineHttpClient().start(std::move(request), std::move(events));
}

void EUExXmlHttp::startPlain(const std::string& method, std::optional<std::string> body,
                             platform::CookieJar* cookies) {
  receiveData.clear();
  receiveData.reserve(100);
  net::HttpRequest request;
  request.url = urlString;
  request.method = method;
  request.timeout = timeOut();
  request.rawBody = std::move(body);
  request.cookies = cookies;
  net::HttpEvents events;
  events.onResponse = [this](const net::ResponseHead& head) { onPlainResponse(head); };
  events.onBody = [this](std::string_view block) { onPlainBody(block); };
  events.onDone = [this](const net::HttpOutcome& outcome) { onPlainDone(outcome); };
  connection_ = net::engineHttpClient().start(std::move(request), std::move(events));
}

void EUExXmlHttp::onPlainResponse(const net::ResponseHead& head) {
  if (head.contentLength) {
    receiveTotalLength = *head.contentLength;
    isSendProgress = 1;
  }
  receiveData.clear();
}

void EUExXmlHttp::onPlainBody(std::string_view block) {
  if (!keepBody(block)) {
    return;  // this request has ended
  }
  if (isSendProgress != 1 || receiveTotalLength <= 0) {
    return;
  }
  receiveLen = static_cast<std::int64_t>(receiveData.size());
  reportProgress();
}

bool EUExXmlHttp::keepBody(std::string_view block) {
  const std::uint64_t limit = euexObj->httpTextLimit();
  if (receiveData.size() + block.size() <= limit) {
    receiveData.append(block);
    return true;
  }
  // The whole answer would have to fit in memory twice over (the body and
  // its script text) to reach the page: past the limit the request ends as
  // a failed one.
  euexObj->warnAnswerTooLarge(httpID, urlString, limit);
  euexObj->sendData(httpID, -1, std::string());
  euexObj->forget(httpID);  // destroys this request and cancels its transfer
  return false;
}

void EUExXmlHttp::reportProgress() {
  const std::int64_t percent = receiveLen * 100 / receiveTotalLength;
  if (percent <= lastPercent_) {
    return;
  }
  // The last step is always told; the steps before it no closer together
  // than the interval.
  const std::int64_t now = euexObj->nowMs();
  if (lastProgressMs_ && percent < 100 && now - *lastProgressMs_ < kProgressIntervalMs) {
    return;
  }
  lastPercent_ = percent;
  lastProgressMs_ = now;
  euexObj->sendData(httpID, 0, std::to_string(percent));
}

void EUExXmlHttp::onPlainDone(const net::HttpOutcome& outcome) {
  // The status code is not judged: any answer delivers its body. An error
  // status is still worth a word to the author, whose page would otherwise
  // take the error page for the answer.
  if (outcome.succeeded) {
    euexObj->warnErrorStatus(httpID, urlString, outcome.status);
    euexObj->sendData(httpID, 1, BUtility::getTransferredString(receiveData));
  } else {
    euexObj->warnRequestFailed(httpID, urlString, outcome.error);
    euexObj->sendData(httpID, -1, std::string());
  }
  euexObj->forget(httpID);  // destroys this request
}

void EUExXmlHttp::onFormSent(std::int64_t bytes) {
  if (uploadFileLength <= 0) {
    return;
  }
  sendLen += bytes;
  // The count includes the multipart framing, so it can pass the file size.
  euexObj->sendPostProgress(httpID, std::min<std::int64_t>(100, sendLen * 100 / uploadFileLength));
}

void EUExXmlHttp::onFormDone(const net::HttpOutcome& outcome) {
  if (outcome.succeeded) {
    euexObj->warnErrorStatus(httpID, urlString, outcome.status);
    euexObj->sendData(httpID, 1, BUtility::getTransferredString(receiveData));
    euexObj->sendPostProgress(httpID, 100);
  } else {
    euexObj->warnRequestFailed(httpID, urlString, outcome.error);
    euexObj->sendData(httpID, -1, std::string());
  }
  euexObj->forget(httpID);  // destroys this request
}

}  // namespace corvane
