/*
 * Sends one file in one POST and passes progress, the collected answer and the outcome to the
 * manager. The first upload call starts the transfer, whose callbacks hold this object's address.
 * The upload ends in onDone, or in onAnswer when the answer is too long; both report a last status
 * and then call forget. That call destroys the object, so it must stay the last statement on its
 * path.
 */
#include "plugins/uploader/EUExFormFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/BUtility.h"
#include "plugins/uploader/EUExUploaderMgr.h"

namespace corvane {

namespace {

// Page script receives these numbers as the last argument of onStatus, so changing them changes
// what pages see.
enum Status { kUploading = 0, kFinished = 1, kFailed = 2 };

}  // namespace

EUExFormFile::EUExFormFile(EUExUploaderMgr* owner, std::string opId, std::string url)
    : targetAddress(std::move(url)), opid(std::move(opId)), euexObj(owner) {}

EUExFormFile::Accepted EUExFormFile::upload(const std::string& path, const std::string& field,
                                            platform::CookieJar* cookies) {
  filePath = path;
  // Here 1 means that no upload was asked for yet; the first call sets 0 for good. A request
  // already started keeps the file it was given.
  if (isUploading != 1) {
    return Accepted::PathReplaced;
  }
  isUploading = 0;
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    return Accepted::FileMissing;
  }
  filesize = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
  net::HttpRequest request;
  request.url = targetAddress;
  request.method = "POST";
  request.form.addFile(field, path);
  request.cookies = cookies;
  net::HttpEvents events;
  events.onBody = [this](std::string_view block) { onAnswer(block); };
  events.onSent = [this](std::int64_t bytes) { onSent(bytes); };
  events.onDone = [this](const net::HttpOutcome& outcome) { onDone(outcome); };
  aRequest = net::engineHttpClient().start(std::move(request), std::move(events));
  return Accepted::Started;
}

void EUExFormFile::onSent(std::int64_t bytes) {
  // The client's counts are added up as increments. For a file of 1000 bytes, calls with 400 and
  // 650 report 40 and then min(100, 105) = 100.
  upldsize += bytes;
  // The count includes the multipart framing, so it can pass the file's
  // size; an empty file is all sent at once.
  const std::int64_t percent =
      filesize > 0 ? std::min<std::int64_t>(100, upldsize * 100 / filesize) : 100;
  euexObj->sendStatus(opid, filesize, static_cast<int>(percent), "", kUploading);
}

void EUExFormFile::onAnswer(std::string_view block) {
  const std::uint64_t limit = euexObj->httpTextLimit();
  // Tested before appending, so the kept text never passes the limit; an answer of exactly the
  // limit is accepted.
  if (receiveString.size() + block.size() <= limit) {
    receiveString.append(block);
    return;
  }
  euexObj->warnAnswerTooLarge(opid, targetAddress, limit);
  euexObj->sendStatus(opid, 0, 0, "", kFailed);
  euexObj->forget(opid);  // destroys this uploader and cancels its request
}

void EUExFormFile::onDone(const net::HttpOutcome& outcome) {
  // Success means the exchange completed, whatever the HTTP status: a 500 answer warns in the
  // console, yet reaches the page as finished with its text.
  if (outcome.succeeded) {
    euexObj->warnErrorStatus(opid, targetAddress, outcome.status);
    std::error_code ec;
    std::filesystem::remove_all(BUtility::getDocumentsPath("imgtemp"), ec);
    euexObj->sendStatus(opid, filesize, 100,
                        BUtility::getTransferredString(receiveString).value_or(""), kFinished);
  } else {
    euexObj->sendStatus(opid, 0, 0, "", kFailed);
  }
  euexObj->forget(opid);  // destroys this uploader
}

}  // namespace corvane
