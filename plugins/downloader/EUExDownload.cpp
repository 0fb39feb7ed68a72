/*
 * Runs one transfer into a temporary file and moves that file to the save path on success. The
 * transfer's events drive it: the response head fixes the total length, each block updates the
 * record and the percentage, and the end settles the files, the record and the final status. A
 * non-null transfer pointer means the download is running, so both ways of ending it clear that
 * pointer first.
 */
#include "plugins/downloader/EUExDownload.h"

#include <filesystem>
#include <system_error>

#include "base/BUtility.h"
#include "plugins/downloader/DownloadRecord.h"
#include "plugins/downloader/EUExDownloaderMgr.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// These values reach the page as the last argument of onStatus.
enum Status { kDownloading = 0, kFinished = 1, kFailed = 2 };

// How often a running download puts the bytes received in its record, so
// that an engine killed mid-download still knows how far it came.
constexpr std::int64_t kRecordEveryMs = 1000;

// Puts the finished temporary file at the save path, replacing what was
// there; across file systems by copying.
bool moveIntoPlace(const std::string& from, const std::string& to) {
  // Any failed rename leads to the copy, not only one across file systems.
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) {
    return true;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    return false;
  }
  // The saved file is complete by now, so a leftover temporary file does not turn success into
  // failure.
  fs::remove(from, ec);
  return true;
}

}  // namespace

EUExDownload::EUExDownload(EUExDownloaderMgr* owner, int opId, DownloadRecord* records)
    : euexObj(owner), opID(opId), records_(records) {}

EUExDownload::~EUExDownload() {
  close();
}

void EUExDownload::start(const std::string& url, const std::string& savePath, net::ResumeMode mode,
                         platform::CookieJar* cookies) {
  // Cleared for good: after a failure too, the page needs a new downloader for another attempt.
  downFlag = 0;
  appendFileSize = 0;
  fileTotalLength = 0;
  lastRecordedMs_.reset();
  // Read before the transfer starts, because the first block received overwrites these entries.
  earlierProgress_ = records_->progress(url);
  reqUrl_ = url;
  savePath_ = savePath;
  mode_ = mode;
  std::error_code ec;
  fs::create_directories(BUtility::getDocumentsPath("temp"), ec);
  fs::create_directories(fs::path(savePath).parent_path(), ec);
  tempPath_ = temporaryDownloadPath(url, savePath);
  records_->setSavePath(url, savePath);

  net::HttpRequest request;
  request.url = url;
  request.file = net::FileTarget{tempPath_, mode};
  request.cookies = cookies;
  net::HttpEvents events;
  events.onResponse = [this](const net::ResponseHead& head) { onResponse(head); };
  events.onReceived = [this](std::int64_t bytes) { onReceived(bytes); };
  events.onDone = [this](const net::HttpOutcome& outcome) { onDone(outcome); };
  downloadRequest = net::engineHttpClient().start(std::move(request), std::move(events));
}

void EUExDownload::onResponse(const net::ResponseHead& head) {
  // The whole file's length: what was kept plus what this answer carries.
  resumedFrom_ = head.resumedFrom;
  // With 400 bytes kept and 600 announced, the total is 1000. Without an announced length it
  // becomes -1 below, which suppresses percent events and is the size sent with the finished
  // status.
  fileTotalLength = head.contentLength ? *head.contentLength + head.resumedFrom : 0;
  if (fileTotalLength != 0) {
    records_->setFileSize(reqUrl_, fileTotalLength);
  } else {
    fileTotalLength = -1;
  }
}

void EUExDownload::onReceived(std::int64_t bytes) {
  appendFileSize += bytes;
  const std::int64_t now = euexObj->nowMs();
  if (!lastRecordedMs_ || now - *lastRecordedMs_ >= kRecordEveryMs) {
    lastRecordedMs_ = now;
    records_->noteInterruption(reqUrl_, appendFileSize);
  }
  if (fileTotalLength <= 0) {
    return;
  }
  // Rounded down: 400 bytes resumed plus 105 received of 1000 give 50. As the last percentage
  // starts at -1, a first result of 0 is reported too.
  const int percent = static_cast<int>((resumedFrom_ + appendFileSize) * 100 / fileTotalLength);
  // One event per percent: a large file arrives in thousands of blocks.
  if (percent != lastPercent_) {
    lastPercent_ = percent;
    euexObj->sendStatus(opID, fileTotalLength, percent, kDownloading);
  }
}

void EUExDownload::onDone(const net::HttpOutcome& outcome) {
  downloadRequest.reset();
  // A completed transfer whose file cannot be moved is handled as a failed one.
  if (outcome.succeeded && moveIntoPlace(tempPath_, savePath_)) {
    // Unset when no block arrived, in which case the record's progress was never touched.
    if (lastRecordedMs_) {
      records_->restoreProgress(reqUrl_, earlierProgress_);
    }
    euexObj->sendStatus(opID, fileTotalLength, 100, kFinished);
  } else {
    noteInterruption();
    dropTemporaryFileUnlessResumable();
    euexObj->sendStatus(opID, 0, 0, kFailed);
  }
  euexObj->downloadEnded();
}

void EUExDownload::close() {
  // After a normal end the pointer is already null, so the destructor does not note an
  // interruption for a finished download.
  if (!downloadRequest) {
    return;
  }
  downloadRequest.reset();
  noteInterruption();
  dropTemporaryFileUnlessResumable();
}

void EUExDownload::noteInterruption() {
  records_->noteInterruption(reqUrl_, appendFileSize);
}

void EUExDownload::dropTemporaryFileUnlessResumable() {
  // The temporary path depends only on address and save path, so a later download of the same pair
  // finds the file kept here.
  if (mode_ != net::ResumeMode::Continue) {
    std::error_code ec;
    fs::remove(tempPath_, ec);
  }
}

}  // namespace corvane
