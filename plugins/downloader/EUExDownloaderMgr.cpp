/*
 * Gives a page numbered downloaders and limits how many transfer at once. A downloader must be
 * created under an opId before a download can use it; the download then starts or joins a
 * first-come queue. The queue moves on when a transfer ends by itself or its downloader is closed.
 * Downloaders stay in the map after finishing, so their opId remains taken until it is closed or
 * the plugin is cleaned.
 */
#include "plugins/downloader/EUExDownloaderMgr.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/downloader/DownloadRecord.h"

namespace corvane {

namespace {

constexpr int kPluginNumber = 7;
constexpr int kDownloadMethod = 2;
constexpr int kCloseMethod = 3;

}  // namespace

EUExDownloaderMgr::~EUExDownloaderMgr() {
  clean();
}

// Gives the position of the opId among each method's arguments. getInfo and clearTask are not
// listed, as their first argument is an address.
const EUExDownloaderMgr::OpIdArguments& EUExDownloaderMgr::opIdArguments() {
  static const OpIdArguments table{
      {"createDownloader", 0},
      {"download", 0},
      {"closeDownloader", 0},
  };
  return table;
}

const EUExDownloaderMgr::MethodTable& EUExDownloaderMgr::methodTable() {
  static const MethodTable table{
      {"createDownloader", &EUExDownloaderMgr::createDownloader},
      {"download", &EUExDownloaderMgr::download},
      {"getInfo", &EUExDownloaderMgr::getInfo},
      {"clearTask", &EUExDownloaderMgr::clearTask},
      {"closeDownloader", &EUExDownloaderMgr::closeDownloader},
  };
  return table;
}

void EUExDownloaderMgr::createDownloader(const std::vector<std::string>& args) {
  const std::string& opId = arg(args, 0);
  // An existing downloader is left untouched and the page gets 1. The view check also protects
  // records() below, which needs a view on its first call.
  if (downObjDict.count(opId) != 0 || meBrwView() == nullptr) {
    jsSuccessWithName("zodDownloaderMgr.cbCreateDownloader", opIdValue(opId), kDataInt, 1);
    return;
  }
  downObjDict[opId] = std::make_unique<EUExDownload>(this, opIdValue(opId), &records());
  jsSuccessWithName("zodDownloaderMgr.cbCreateDownloader", opIdValue(opId), kDataInt, 0);
}

void EUExDownloaderMgr::download(const std::vector<std::string>& args) {
  auto it = downObjDict.find(arg(args, 0));
  if (it == downObjDict.end()) {
    warnArgument("no downloader was created under the opId \"" + arg(args, 0) + "\"");
  }
  const auto savePath = absPath(arg(args, 2), base::PathAccess::Write);
  if (it == downObjDict.end() || !savePath) {
    // A save path the page may not write is refused like a missing downloader.
    jsFailedWithOpId(0, kPluginNumber, kDownloadMethod, ErrorKind::BadArgument);
    return;
  }
  const std::string& opId = arg(args, 0);
  const bool alreadyWaiting = std::any_of(waiting_.begin(), waiting_.end(),
                                          [&](const Waiting& w) { return w.opId == opId; });
  // A queued downloader has not started and would still pass the first test, so the queue is
  // searched as well; a repeated call is ignored without an event.
  if (!it->second->mayStillDownload() || alreadyWaiting) {
    return;
  }
  const auto mode =
      opIdValue(arg(args, 3)) == 1 ? net::ResumeMode::Continue : net::ResumeMode::StartOver;
  if (runningCount() >= kMaxRunning) {
    // Each running download holds a connection and a file; a page that
    // starts thousands at once gets them in turns instead.
    if (!warnedAboutLimit_) {
      warnedAboutLimit_ = true;
      warnAuthor("corvane: zodDownloaderMgr runs at most " + std::to_string(kMaxRunning) +
                 " downloads of a page at once; download " + opId +
                 " and later ones wait for their turn");
    }
    // The admitted path is stored, so the page's argument is not resolved again when the turn
    // comes.
    waiting_.push_back(Waiting{opId, arg(args, 1), *savePath, mode});
    return;
  }
  it->second->start(arg(args, 1), *savePath, mode, meBrwView()->platform().cookieJar());
}

size_t EUExDownloaderMgr::runningCount() const {
  return static_cast<size_t>(
      std::count_if(downObjDict.begin(), downObjDict.end(),
                    [](const auto& entry) { return entry.second->running(); }));
}

void EUExDownloaderMgr::downloadEnded() {
  if (waiting_.empty() || meBrwView() == nullptr) {
    return;
  }
  // The next one starts after the ended download has left the HTTP
  // client's callback.
  std::weak_ptr<int> alive = alive_;
  // The weak pointer expires with the plugin, so a task that runs after its destruction does not
  // touch it.
  meBrwView()->platform().mainLoop().post([this, alive] {
    if (!alive.expired()) {
      startWaiting();
    }
  });
}

void EUExDownloaderMgr::startWaiting() {
  // Counted once and then raised by hand: with 62 running and five waiting, two start and three
  // stay queued.
  size_t running = runningCount();
  while (running < kMaxRunning && !waiting_.empty() && meBrwView() != nullptr) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    auto it = downObjDict.find(next.opId);
    if (it == downObjDict.end() || !it->second->mayStillDownload()) {
      // An entry whose downloader is gone or already used is dropped without taking a slot.
      continue;
    }
    it->second->start(next.url, next.savePath, next.mode, meBrwView()->platform().cookieJar());
    ++running;
  }
}

std::int64_t EUExDownloaderMgr::nowMs() const {
  return meBrwView() != nullptr ? meBrwView()->platform().mainLoop().nowMs() : 0;
}

void EUExDownloaderMgr::getInfo(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  jsSuccessWithText("zodDownloaderMgr.cbGetInfo", 0, kDataJson,
                    records().json(arg(args, 0)).value_or(std::string()));
}

void EUExDownloaderMgr::clearTask(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::string& url = arg(args, 0);
  // The saved file is deleted only when exactly two arguments came and the second is 1.
  const bool deleteSaved = args.size() == 2 && opIdValue(args[1]) == 1;
  // The path must be read before forget() erases it, since the partial file's name is derived from
  // it.
  if (const auto savePath = records().savePath(url)) {
    std::error_code ec;
    // The stored path was the page's own once; it must still be writable.
    const auto saved = admitPath(*savePath, base::PathAccess::Write);
    if (deleteSaved && saved) {
      std::filesystem::remove(*saved, ec);
    }
    // Uses the stored text rather than the newly admitted path, because start() hashed that same
    // text. The partial file goes even when the saved file is kept.
    std::filesystem::remove(temporaryDownloadPath(url, *savePath), ec);
  }
  records().forget(url);
}

void EUExDownloaderMgr::closeDownloader(const std::vector<std::string>& args) {
  auto it = downObjDict.find(arg(args, 0));
  if (it == downObjDict.end()) {
    warnArgument("no downloader was created under the opId \"" + arg(args, 0) + "\"");
    jsFailedWithOpId(0, kPluginNumber, kCloseMethod, ErrorKind::BadArgument);
    return;
  }
  // Copied because erasing the entry destroys the key, and read along with the running state while
  // the entry still exists.
  const std::string opId = it->first;
  const bool wasRunning = it->second->running();
  // Queue entries refer to downloaders by opId, so one left behind could start on a new downloader
  // created under the same opId.
  std::erase_if(waiting_, [&](const Waiting& w) { return w.opId == opId; });
  downObjDict.erase(it);  // closes a running download, noting how far it came
  if (wasRunning) {
    // Closing raises no end event, so downloadEnded() is not called and the freed slot is filled
    // here.
    startWaiting();
  }
}

void EUExDownloaderMgr::clean() {
  waiting_.clear();
  warnedAboutLimit_ = false;
  // Destroying the downloaders closes running transfers, which still write to the records;
  // records_ must therefore outlive them.
  downObjDict.clear();
}

DownloadRecord& EUExDownloaderMgr::records() {
  // Created on first use, when the view must exist; later calls return the same object without
  // consulting the view.
  if (!records_) {
    records_ = std::make_unique<DownloadRecord>(meBrwView()->platform().settings());
  }
  return *records_;
}

void EUExDownloaderMgr::sendStatus(int opId, std::int64_t fileSize, int percent, int status) {
  // Only numbers are inserted, so nothing needs escaping: half of 1000 bytes for opId 5 calls
  // onStatus(5,1000,50,0).
  evaluateInView("if(zodDownloaderMgr.onStatus!=null){zodDownloaderMgr.onStatus(" +
                 std::to_string(opId) + "," + std::to_string(fileSize) + "," +
                 std::to_string(percent) + "," + std::to_string(status) + ")}");
}

}  // namespace corvane
