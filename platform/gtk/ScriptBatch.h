#pragma once

#include <glib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane::platform::gtk {

// Engine-made lines for one page (callbacks, events, notices), gathered and
// sent as one evaluation per turn of the main loop: a flood of callbacks then
// costs the page one script instead of one per line. Each line is guarded on
// its own, so one that throws does not keep the next from running, and a
// batch the page cannot parse is sent again line by line, so one malformed
// line costs only itself. Whoever sends anything else to the page flushes
// first, which keeps every line in order with the rest.
class ScriptBatch {
 public:
  struct Sink {
    // Hands a script to the page as it is.
    std::function<void(const std::string& script)> send;
    // Hands a joined batch to the page; calls `unparsable` later, on the
    // main loop, if the page could not parse it (and so ran none of it).
    std::function<void(const std::string& script, std::function<void()> unparsable)> sendJoined;
  };
  // Lines longer than this go alone and as they are, after what was
  // gathered: copying them into a batch would cost more than it saves.
  static constexpr size_t kLongLine = 64 * 1024;

  explicit ScriptBatch(Sink sink);
  // Drops what was not sent yet, as the page it was meant for is gone.
  ~ScriptBatch();
  ScriptBatch(const ScriptBatch&) = delete;
  ScriptBatch& operator=(const ScriptBatch&) = delete;

  void add(const std::string& line);
  // Sends what was gathered, now.
  void flush();

 private:
  static gboolean onIdle(gpointer self);

  Sink sink_;
  std::vector<std::string> lines_;
  size_t joinedSize_ = 0;
  guint source_ = 0;
};

}  // namespace corvane::platform::gtk
