#pragma once

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace corvane::platform::gio {

// One reference to a GObject, dropped with its owner.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

// A source attached to the thread-default main context for as long as its
// owner holds it. Resetting it during its own dispatch is allowed: GLib
// keeps a source alive until its callback returns.
class OwnedSource {
 public:
  OwnedSource() = default;
  OwnedSource(const OwnedSource&) = delete;
  OwnedSource& operator=(const OwnedSource&) = delete;
  ~OwnedSource() { reset(); }

  // Attaches `adopted` (whose callback is already set) and keeps it.
  void attach(GSource* adopted) {
    reset();
    source_ = adopted;
    GMainContext* context = g_main_context_ref_thread_default();
    g_source_attach(source_, context);
    g_main_context_unref(context);
  }
  void reset() {
    if (GSource* source = std::exchange(source_, nullptr)) {
      g_source_destroy(source);
      g_source_unref(source);
    }
  }
  bool active() const { return source_ != nullptr; }

 private:
  GSource* source_ = nullptr;
};

// Heap data of a source or an asynchronous call: a weak reference to the
// object it serves, so that a callback arriving after the object is gone
// finds nothing to call. GLib frees it through freeWeakState.
template <class State>
std::weak_ptr<State>* newWeakState(const std::shared_ptr<State>& state) {
  return new std::weak_ptr<State>(state);
}

template <class State>
void freeWeakState(gpointer data) {
  delete static_cast<std::weak_ptr<State>*>(data);
}

template <class State>
std::shared_ptr<State> lockWeakState(gpointer data) {
  return static_cast<std::weak_ptr<State>*>(data)->lock();
}

}  // namespace corvane::platform::gio
