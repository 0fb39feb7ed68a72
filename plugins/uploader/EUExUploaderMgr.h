#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/uploader/EUExFormFile.h"

namespace corvane {

// zodUploaderMgr: uploads one file per uploader as a multipart form POST,
// pictures optionally reduced and re-encoded as JPEG first.
class EUExUploaderMgr : public EUExPlugin<EUExUploaderMgr> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExUploaderMgr() override;

  static const MethodTable& methodTable();
  static const OpIdArguments& opIdArguments();

  // (opId, url) → "zodUploaderMgr.cbCreateUploader" (opId, 2, 0 / 1 in use).
  void createUploader(const std::vector<std::string>& args);
  // (opId, path, field name, quality 0 = as is, 1-4 = JPEG) → onStatus.
  void uploadFile(const std::vector<std::string>& args);
  // (opId): cancels the upload; no event follows.
  void closeUploader(const std::vector<std::string>& args);

  void clean() override;

  // "if(zodUploaderMgr.onStatus!=null){…}" with `text` already escaped.
  void sendStatus(const std::string& opId, std::int64_t fileSize, int percent,
                  const std::string& text, int status);
  // The most answer text an upload may keep for the page.
  std::uint64_t httpTextLimit() const;
  // Says in the page's console that upload `opId` was answered with an
  // error status (400 and above).
  void warnErrorStatus(const std::string& opId, const std::string& url, long status);
  // Says in the page's console that upload `opId` was stopped because the
  // server's answer grew past `limit` bytes.
  void warnAnswerTooLarge(const std::string& opId, const std::string& url, std::uint64_t limit);
  // Drops an uploader that ended. It is destroyed here.
  void forget(const std::string& opId);

 private:
  // The path to send: a picture re-encoded into the "imgtemp" folder when
  // asked and possible, otherwise the file given.
  std::string prepareFile(const std::string& path, int quality);

  std::map<std::string, std::unique_ptr<EUExFormFile>> formDict;
};

}  // namespace corvane
