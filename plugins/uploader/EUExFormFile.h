#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/HttpClient.h"

namespace corvane {

class EUExUploaderMgr;

namespace platform {
class CookieJar;
}

// One uploader of zodUploaderMgr: sends one file as a multipart form.
class EUExFormFile {
 public:
  EUExFormFile(EUExUploaderMgr* owner, std::string opId, std::string url);
  EUExFormFile(const EUExFormFile&) = delete;
  EUExFormFile& operator=(const EUExFormFile&) = delete;

  // Keeps the path; the first call also starts the upload. False when the
  // file to start with does not exist.
  enum class Accepted { Started, PathReplaced, FileMissing };
  Accepted upload(const std::string& path, const std::string& field, platform::CookieJar* cookies);

 private:
  void onSent(std::int64_t bytes);
  void onDone(const net::HttpOutcome& outcome);
  // Keeps a block of the server's answer, or ends the upload as failed when
  // the answer grew past what a page may be handed.
  void onAnswer(std::string_view block);

  std::string targetAddress;
  std::string filePath;
  std::string opid;
  unsigned char isUploading = 1;
  std::int64_t filesize = 0;
  std::int64_t upldsize = 0;
  std::string receiveString;
  EUExUploaderMgr* euexObj;
  std::unique_ptr<net::HttpTransfer> aRequest;
};

}  // namespace corvane
