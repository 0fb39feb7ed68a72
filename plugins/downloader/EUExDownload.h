#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/HttpClient.h"
#include "plugins/downloader/DownloadRecord.h"

namespace corvane {

class EUExDownloaderMgr;
class DownloadRecord;

namespace platform {
class CookieJar;
}

// One downloader of zodDownloaderMgr: downloads once, into a temporary
// file that becomes the saved file when the download completes.
class EUExDownload {
 public:
  EUExDownload(EUExDownloaderMgr* owner, int opId, DownloadRecord* records);
  ~EUExDownload();
  EUExDownload(const EUExDownload&) = delete;
  EUExDownload& operator=(const EUExDownload&) = delete;

  bool mayStillDownload() const { return downFlag == 1; }
  // Whether a transfer is under way.
  bool running() const { return downloadRequest != nullptr; }
  // Starts the one download of this downloader.
  void start(const std::string& url, const std::string& savePath, net::ResumeMode mode,
             platform::CookieJar* cookies);
  // Stops a download still running and notes how far it came. No event.
  void close();

 private:
  void onResponse(const net::ResponseHead& head);
  void onReceived(std::int64_t bytes);
  void onDone(const net::HttpOutcome& outcome);
  void noteInterruption();
  void dropTemporaryFileUnlessResumable();

  EUExDownloaderMgr* euexObj;
  int opID;
  unsigned char downFlag = 1;
  std::unique_ptr<net::HttpTransfer> downloadRequest;
  std::int64_t fileTotalLength = 0;
  std::int64_t appendFileSize = 0;

  DownloadRecord* records_;
  std::string reqUrl_;
  std::string savePath_;
  std::string tempPath_;
  net::ResumeMode mode_ = net::ResumeMode::StartOver;
  std::int64_t resumedFrom_ = 0;
  int lastPercent_ = -1;
  // When the bytes received were last put in the record; absent before the
  // first block of this download.
  std::optional<std::int64_t> lastRecordedMs_;
  // The record of an earlier interruption, put back when this download
  // completes: the progress noted on the way described no interruption.
  DownloadRecord::Progress earlierProgress_;
};

}  // namespace corvane
