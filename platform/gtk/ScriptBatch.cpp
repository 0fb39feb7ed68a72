#include "platform/gtk/ScriptBatch.h"

#include <string_view>
#include <utility>

namespace corvane::platform::gtk {

namespace {

constexpr std::string_view kOpen = "try{";
// The line break keeps a trailing line comment from swallowing the brace.
constexpr std::string_view kClose = "\n}catch(e){}";

}  // namespace

ScriptBatch::ScriptBatch(Sink sink) : sink_(std::move(sink)) {}

ScriptBatch::~ScriptBatch() {
  if (source_ != 0) {
    g_source_remove(source_);
  }
}

void ScriptBatch::add(const std::string& line) {
  if (line.size() > kLongLine) {
    flush();
    sink_.send(line);
    return;
  }
  lines_.push_back(line);
  joinedSize_ += kOpen.size() + line.size() + kClose.size();
  if (source_ == 0) {
    // Default priority, not idle: under a flood of other events an idle
    // source would wait until the flood is over.
    source_ = g_idle_add_full(G_PRIORITY_DEFAULT, onIdle, this, nullptr);
  }
}

void ScriptBatch::flush() {
  if (source_ != 0) {
    g_source_remove(source_);
    source_ = 0;
  }
  if (lines_.empty()) {
    return;
  }
  // Sending may run handlers that add lines again.
  std::vector<std::string> lines = std::exchange(lines_, {});
  const size_t joinedSize = std::exchange(joinedSize_, 0);
  if (lines.size() == 1) {
    sink_.send(lines.front());
    return;
  }
  std::string joined;
  joined.reserve(joinedSize);
  for (const std::string& line : lines) {
    joined += kOpen;
    joined += line;
    joined += kClose;
  }
  sink_.sendJoined(joined, [send = sink_.send, lines = std::move(lines)] {
    for (const std::string& line : lines) {
      send(line);
    }
  });
}

gboolean ScriptBatch::onIdle(gpointer self) {
  auto* batch = static_cast<ScriptBatch*>(self);
  batch->source_ = 0;
  batch->flush();
  return G_SOURCE_REMOVE;
}

}  // namespace corvane::platform::gtk
