/*
 * Packs and unpacks ZIP archives for a page in the background, two jobs at a time. zip and unzip
 * resolve their paths first and hand a job to runInBackground, which starts it or queues it. A
 * finished job posts its result to the main loop, where answer tells the page and starts the next
 * one waiting. The job itself works on captured values only, so the maps and counters of the
 * plugin stay with the main loop and need no lock.
 */
#include "plugins/zip/EUExZip.h"

#include "archive/ZipExtractor.h"
#include "archive/ZipPacker.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;

}  // namespace

EUExZip::~EUExZip() {
  // The work borrows nothing from the plugin, but its answers must not
  // outlive it: stop and wait for it before anything else goes.
  waiting_.clear();
  running_.clear();
}

const EUExZip::MethodTable& EUExZip::methodTable() {
  static const MethodTable table{
      {"zip", &EUExZip::zip},
      {"unzip", &EUExZip::unzip},
  };
  return table;
}

// A missing argument gives the same empty result as a refused path, so callers have one failure to
// test.
std::optional<std::string> EUExZip::localPath(const std::vector<std::string>& args, size_t index,
                                              base::PathAccess access) const {
  if (index >= args.size()) {
    return std::nullopt;
  }
  return absPath(args[index], access);
}

void EUExZip::zip(const std::vector<std::string>& args) {
  const auto source = localPath(args, 0, base::PathAccess::Read);
  const auto archive = localPath(args, 1, base::PathAccess::Write);
  if (!source || !archive) {
    jsSuccessWithName("zodZip.cbZip", 0, kDataInt, kFailed);
    return;
  }
  runInBackground("zodZip.cbZip", [source = *source, archive = *archive](std::stop_token stop) {
    return ZipPacker::pack(source, archive, std::move(stop)) == PackOutcome::Packed;
  });
}

void EUExZip::unzip(const std::vector<std::string>& args) {
  const auto archive = localPath(args, 0, base::PathAccess::Read);
  const auto destination = localPath(args, 1, base::PathAccess::Write);
  if (!archive || !destination || meBrwView() == nullptr) {
    jsSuccessWithName("zodZip.cbUnZip", 0, kDataInt, kFailed);
    return;
  }
  // The limits are copied while the view is at hand, because the job runs without touching the
  // plugin or its view.
  runInBackground("zodZip.cbUnZip", [archive = *archive, destination = *destination,
                                     limits = meBrwView()->archiveLimits()](std::stop_token stop) {
    return ZipExtractor::extract(archive, destination, limits, std::move(stop)).succeeded();
  });
}

void EUExZip::runInBackground(const std::string& callback, Job job) {
  if (meBrwView() == nullptr) {
    jsSuccessWithName(callback, 0, kDataInt, kFailed);
    return;
  }
  // With two jobs running, a third waits here until answer() frees a place.
  if (running_.size() >= kMostRunning) {
    waiting_.push_back(WaitingJob{callback, std::move(job)});
    return;
  }
  start(WaitingJob{callback, std::move(job)});
}

void EUExZip::start(WaitingJob waiting) {
  platform::Platform* system = &meBrwView()->platform();
  // Ids keep counting through clean(), so a late answer from a dropped job cannot match a newer
  // one.
  const std::uint64_t jobId = nextJobId_++;
  platform::MainLoop* loop = &system->mainLoop();
  std::weak_ptr<EUExZip*> self = self_;
  running_[jobId] =
      system->backgroundWork().start([loop, self, jobId, callback = std::move(waiting.callback),
                                      job = std::move(waiting.job)](std::stop_token stop) {
        const bool succeeded = job(stop);
        // The weak pointer is locked only on the main loop, so the background thread never holds
        // the plugin.
        loop->post([self, jobId, callback, succeeded] {
          if (auto plugin = self.lock()) {
            (*plugin)->answer(jobId, callback, succeeded);
          }
        });
      });
}

void EUExZip::answer(std::uint64_t jobId, const std::string& callback, bool succeeded) {
  // A job that clean() dropped belonged to the page before.
  if (running_.erase(jobId) == 0) {
    return;
  }
  jsSuccessWithName(callback, 0, kDataInt, succeeded ? kSucceeded : kFailed);
  // The erase above freed a place: with two running and one waiting, the size drops from 2 to 1
  // and the oldest waiting job starts.
  if (!waiting_.empty() && running_.size() < kMostRunning) {
    WaitingJob next = std::move(waiting_.front());
    waiting_.pop_front();
    start(std::move(next));
  }
}

void EUExZip::clean() {
  // Queued jobs go first and, like the running ones, are dropped without an answer.
  waiting_.clear();
  running_.clear();
}

}  // namespace corvane
