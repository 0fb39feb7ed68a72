#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExAction.h"

namespace corvane {

namespace platform {
class WebView;
}

// The commands of one page view's script on their way to the plugins.
//
// A page announces a burst of commands with one navigation to the first of
// them ("zod://object.method/?args") and keeps them all, the first included,
// in zod.queue.commands. The channel takes the announced command at once and
// then the whole queue in one asynchronous evaluation, and hands every
// command on exactly once, in the order the page issued them, however the
// answers of several evaluations interleave with later navigations.
class CommandChannel {
 public:
  // Receives commands in page order; called with each ready run of them.
  using Deliver = std::function<void(std::vector<EUExAction> commands)>;

  // The evaluation that empties the page's queue and answers with its
  // command texts as a JSON array.
  static const char* const kTakeQueueScript;

  CommandChannel(platform::WebView& web, Deliver deliver);
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // A script-started navigation to the command URL `url`.
  void receive(const std::string& url);
  // A new page starts: what the page being left still had on its way is
  // dropped, and answers that arrive for it later are ignored.
  void pageChanged();
  // Takes of the queue that have not answered yet.
  size_t takesInFlight() const { return batches_.size(); }

  // The command texts in a take's answer; nothing for an answer that is
  // not a JSON array (a page without the bridge script, a script error).
  static std::vector<std::string> parseTakenQueue(const std::optional<std::string>& answer);

 private:
  struct Batch {
    std::uint64_t id;
    // The command the navigation carried, until it is handed on.
    std::optional<EUExAction> announced;
    // Kept to recognise the same command at the head of the taken queue.
    EUExAction announcedCopy;
    std::optional<std::vector<std::string>> taken;
  };

  void queueTaken(std::uint64_t id, std::vector<std::string> texts);
  void deliverReady();

  platform::WebView& web_;
  Deliver deliver_;
  std::deque<Batch> batches_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
