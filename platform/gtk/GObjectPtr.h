#pragma once

#include <glib-object.h>

#include <utility>

namespace corvane::platform::gtk {

// Owns one reference to a GObject. Adopts the reference it is given, so
// wrap the result of a constructor or a "transfer full" getter directly;
// use retain() for borrowed pointers.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* adopted) : ptr_(adopted) {}
  GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
    if (ptr_) {
      g_object_ref(ptr_);
    }
  }
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  // Takes a new reference to a pointer someone else owns.
  static GObjectPtr retain(T* borrowed) {
    if (borrowed) {
      g_object_ref(borrowed);
    }
    return GObjectPtr(borrowed);
  }
  // Owns a floating object (a widget): sinks the floating reference.
  static GObjectPtr sink(T* floating) {
    if (floating) {
      g_object_ref_sink(floating);
    }
    return GObjectPtr(floating);
  }

  void reset() {
    if (T* old = std::exchange(ptr_, nullptr)) {
      g_object_unref(old);
    }
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace corvane::platform::gtk
