#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/BackgroundWork.h"

namespace corvane {

// zodZip: packs a file or folder into a ZIP archive and unpacks an archive
// into a folder. The archive work runs off the main loop; its answer is
// evaluated on the main loop afterwards, and only in the page that asked.
class EUExZip : public EUExPlugin<EUExZip> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExZip() override;

  static const MethodTable& methodTable();

  // (source path, archive path) → "zodZip.cbZip" 0 when the archive was
  // written, 1 otherwise.
  void zip(const std::vector<std::string>& args);
  // (archive path, destination folder) → "zodZip.cbUnZip" 0 when every
  // entry was extracted, 1 otherwise (also when the archive would expand
  // beyond the engine's unzip limit or the free space).
  void unzip(const std::vector<std::string>& args);

  // Stops the work still under way for the old page; it gets no answer.
  void clean() override;

 private:
  // A piece of archive work: true when it succeeded.
  using Job = std::function<bool(std::stop_token)>;

  // absPath of a path argument, kept only when it names a local file: an
  // address the page could not mean as a file is refused here rather than
  // being taken relative to the process's working folder.
  std::optional<std::string> localPath(const std::vector<std::string>& args, size_t index,
                                       base::PathAccess access) const;

  struct WaitingJob {
    std::string callback;
    Job job;
  };

  // Runs `job` in the background and answers `callback` with its result
  // on the main loop; without a platform to run it on, answers failure.
  void runInBackground(const std::string& callback, Job job);
  void start(WaitingJob waiting);
  void answer(std::uint64_t jobId, const std::string& callback, bool succeeded);

  // Each job holds a thread and a large buffer while it runs, so a page
  // that asks for many at once gets them a few at a time, in order.
  static constexpr size_t kMostRunning = 2;
  // Work under way by job id; dropping an entry stops its work and waits
  // for it.
  std::map<std::uint64_t, std::unique_ptr<platform::Work>> running_;
  std::deque<WaitingJob> waiting_;
  std::uint64_t nextJobId_ = 1;
  // Answers posted to the main loop reach the plugin through this, so that
  // one arriving after the plugin is gone does nothing.
  std::shared_ptr<EUExZip*> self_ = std::make_shared<EUExZip*>(this);
};

}  // namespace corvane
