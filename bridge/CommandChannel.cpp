#include "bridge/CommandChannel.h"

#include <nlohmann/json.hpp>

#include "base/BUtility.h"
#include "platform/WebView.h"

namespace corvane {

// Assigning a new array (rather than emptying the old one) is what the
// bridge script watches for: it sends its next navigation only for commands
// queued after this take.
const char* const CommandChannel::kTakeQueueScript =
    "(function(q){var c=q.commands;q.commands=[];return JSON.stringify(c);})(zod.queue)";

CommandChannel::CommandChannel(platform::WebView& web, Deliver deliver)
    : web_(web), deliver_(std::move(deliver)) {}

CommandChannel::~CommandChannel() {
  *alive_ = false;
}

std::vector<std::string> CommandChannel::parseTakenQueue(const std::optional<std::string>& answer) {
  std::vector<std::string> texts;
  if (!answer) {
    return texts;
  }
  const auto parsed = nlohmann::json::parse(*answer, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) {
    return texts;
  }
  texts.reserve(parsed.size());
  for (const auto& item : parsed) {
    // The bridge script queues texts only; anything else is not a command.
    if (item.is_string()) {
      texts.push_back(item.get<std::string>());
    }
  }
  return texts;
}

void CommandChannel::receive(const std::string& url) {
  EUExAction announced = BUtility::convertToAction(url);
  const std::uint64_t id = nextId_++;
  batches_.push_back(Batch{id, announced, announced, std::nullopt});
  // The take goes to the page before any answer of the announced command,
  // so the page's queue is emptied before the page can react to it.
  web_.evaluateScriptThen(kTakeQueueScript,
                          [this, alive = alive_, id](std::optional<std::string> answer) {
                            if (*alive) {
                              queueTaken(id, parseTakenQueue(answer));
                            }
                          });
  deliverReady();
}

void CommandChannel::pageChanged() {
  // Batch ids are never reused, so an answer for a dropped batch finds no
  // batch and is ignored.
  batches_.clear();
}

void CommandChannel::queueTaken(std::uint64_t id, std::vector<std::string> texts) {
  for (Batch& batch : batches_) {
    if (batch.id == id) {
      batch.taken = std::move(texts);
      deliverReady();
      return;
    }
  }
}

void CommandChannel::deliverReady() {
  std::vector<EUExAction> ready;
  while (!batches_.empty()) {
    Batch& batch = batches_.front();
    if (batch.announced) {
      ready.push_back(std::move(*batch.announced));
      batch.announced.reset();
    }
    if (!batch.taken) {
      // Everything behind an unanswered take waits for it.
      break;
    }
    const std::vector<std::string>& texts = *batch.taken;
    size_t first = 0;
    // The head of the queue is the command the navigation carried, already
    // handed on. A page that navigated to a command by itself has its own
    // queue head, which is not skipped.
    if (!texts.empty() && BUtility::convertToAction("zod://" + texts[0]) == batch.announcedCopy) {
      first = 1;
    }
    for (size_t i = first; i < texts.size(); ++i) {
      ready.push_back(BUtility::convertToAction("zod://" + texts[i]));
    }
    batches_.pop_front();
  }
  if (!ready.empty() && deliver_) {
    // One hand-over for the whole run: a plugin that spins the main loop
    // while it runs cannot slip a later command in between.
    deliver_(std::move(ready));
  }
}

}  // namespace corvane
