#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/downloader/DownloadRecord.h"
#include "plugins/downloader/EUExDownload.h"

namespace corvane {

// zodDownloaderMgr: downloads a URL to a file with progress events, and
// resumes an interrupted download from its partial file, also after the
// engine was restarted; the record of each URL lives in the settings store.
class EUExDownloaderMgr : public EUExPlugin<EUExDownloaderMgr> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExDownloaderMgr() override;

  static const MethodTable& methodTable();
  static const OpIdArguments& opIdArguments();

  // (opId) → "zodDownloaderMgr.cbCreateDownloader" (opId, 2, 0 / 1 in use).
  void createDownloader(const std::vector<std::string>& args);
  // (opId, url, savePath, mode 1 = resume allowed) → onStatus events.
  void download(const std::vector<std::string>& args);
  // (url) → "zodDownloaderMgr.cbGetInfo" (0, 1, JSON record or '').
  void getInfo(const std::vector<std::string>& args);
  // (url [, 1 = also delete the saved file]): forgets the record.
  void clearTask(const std::vector<std::string>& args);
  // (opId): stops the download, keeping its record; no event.
  void closeDownloader(const std::vector<std::string>& args);

  void clean() override;

  // "if(zodDownloaderMgr.onStatus!=null){…}" for a downloader.
  void sendStatus(int opId, std::int64_t fileSize, int percent, int status);
  // A download has ended: one that waits for its turn may start.
  void downloadEnded();
  // Milliseconds of the engine's monotonic clock.
  std::int64_t nowMs() const;

  // Downloads one page may run at once; later ones wait for their turn.
  static constexpr size_t kMaxRunning = 64;

 private:
  // A download that waits for a running one to end.
  struct Waiting {
    std::string opId;
    std::string url;
    std::string savePath;
    net::ResumeMode mode;
  };
  size_t runningCount() const;
  void startWaiting();

  std::deque<Waiting> waiting_;
  bool warnedAboutLimit_ = false;
  // Lives as long as the plugin, for work posted to the run loop.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // The settings store's records, once the plugin has a view.
  DownloadRecord& records();

  std::unique_ptr<DownloadRecord> records_;
  std::map<std::string, std::unique_ptr<EUExDownload>> downObjDict;
};

}  // namespace corvane
