/*
 * Test doubles for platform services that keep everything in memory. Code under test calls the
 * interface methods, which record the request and keep its callbacks; the test later plays the
 * answer with calls such as fix, answer, done or pick. Callbacks run synchronously inside those
 * calls and may call back into the same double, so pending state is copied or moved out first.
 * Location sessions and geocode requests end when the caller destroys the object it was handed.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocationService.h"
#include "platform/PickerUi.h"
#include "platform/SystemLog.h"

namespace corvane::platform::test {

// A location source the test moves by hand.
class TestLocation final : public LocationService {
 public:
  std::unique_ptr<LocationSession> start(LocationEvents events) override {
    ++started;
    auto session = std::make_unique<Session>(*this, std::move(events));
    // Only a raw pointer is kept, as the caller owns the session; ~Session takes the pointer out
    // again.
    sessions_.push_back(session.get());
    return session;
  }
  // Sends a fix to every running session.
  void fix(double latitude, double longitude) {
    // Loops over a copy because a callback may start or destroy sessions, which changes sessions_.
    // The isRunning check then skips a session that an earlier callback destroyed.
    for (Session* session : std::vector<Session*>(sessions_)) {
      if (isRunning(session) && session->events.onFix) {
        session->events.onFix(latitude, longitude);
      }
    }
  }
  // The source goes away: every running session hears of it.
  void fail(const std::string& reason) {
    for (Session* session : std::vector<Session*>(sessions_)) {
      if (isRunning(session) && session->events.onFailure) {
        // The callback is moved to a local and the events are cleared before the call, so a
        // session fails at most once, gets no later fixes, and may be destroyed by its own
        // callback.
        auto onFailure = std::move(session->events.onFailure);
        session->events = {};
        onFailure(reason);
      }
    }
  }
  // Counts sessions not yet destroyed, which includes those that have already failed.
  size_t running() const { return sessions_.size(); }
  int started = 0;

 private:
  struct Session final : LocationSession {
    Session(TestLocation& owner, LocationEvents e) : source(owner), events(std::move(e)) {}
    // Uses the owner's list, so the TestLocation must outlive its sessions.
    ~Session() override { std::erase(source.sessions_, this); }
    TestLocation& source;
    LocationEvents events;
  };
  bool isRunning(Session* session) const {
    return std::find(sessions_.begin(), sessions_.end(), session) != sessions_.end();
  }
  std::vector<Session*> sessions_;
};

// A geocoder whose answers the test gives.
class TestGeocoder final : public Geocoder {
 public:
  struct Asked {
    double latitude;
    double longitude;
    std::function<void(std::optional<Placemark>)> done;
    // Shared with the Request, because either side may go first: the caller can drop the request
    // before the answer, or keep it long after.
    std::shared_ptr<bool> cancelled;
  };
  std::unique_ptr<GeocodeRequest> reverse(
      double latitude, double longitude,
      std::function<void(std::optional<Placemark>)> done) override {
    auto cancelled = std::make_shared<bool>(false);
    asked.push_back(Asked{latitude, longitude, std::move(done), cancelled});
    return std::make_unique<Request>(cancelled);
  }
  // Answers the oldest request not yet answered; a cancelled one hears
  // nothing.
  void answer(std::optional<Placemark> placemark) {
    if (asked.empty()) {
      return;
    }
    // Taken off the queue before its callback runs, so the callback can ask again. A cancelled
    // request still uses up one answer: with two waiting and the first cancelled, the second call
    // reaches the second.
    Asked first = std::move(asked.front());
    asked.erase(asked.begin());
    if (!*first.cancelled && first.done) {
      first.done(std::move(placemark));
    }
  }
  std::vector<Asked> asked;

 private:
  struct Request final : GeocodeRequest {
    explicit Request(std::shared_ptr<bool> c) : cancelled(std::move(c)) {}
    ~Request() override { *cancelled = true; }
    std::shared_ptr<bool> cancelled;
  };
};

class TestSystemLog final : public SystemLog {
 public:
  void write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Pickers that wait for the test to answer in the user's place.
class TestDatePicker final : public DatePickerUi {
 public:
  struct Shown {
    PickerMode mode;
    DateTimeValue initial;
  };
  void show(PickerMode mode, const DateTimeValue& initial,
            std::function<void(const DateTimeValue&)> onDone,
            std::function<void()> onCancel) override {
    ++shows;
    // The picker being replaced hears a cancel before the new callbacks are stored, so a close()
    // made from that cancel cannot wipe the new request.
    if (current && onCancel_) {
      auto replaced = std::move(onCancel_);
      replaced();
    }
    current = Shown{mode, initial};
    onDone_ = std::move(onDone);
    onCancel_ = std::move(onCancel);
  }
  void close() override {
    current.reset();
    onDone_ = nullptr;
    onCancel_ = nullptr;
  }
  void done(const DateTimeValue& value) {
    // close() clears both callbacks, so the one needed is moved out first. Closing before the call
    // lets the callback show another picker without having it closed again.
    auto onDone = std::move(onDone_);
    close();
    if (onDone) {
      onDone(value);
    }
  }
  void cancel() {
    auto onCancel = std::move(onCancel_);
    close();
    if (onCancel) {
      onCancel();
    }
  }
  std::optional<Shown> current;
  int shows = 0;

 private:
  std::function<void(const DateTimeValue&)> onDone_;
  std::function<void()> onCancel_;
};

class TestContactPicker final : public ContactPickerUi {
 public:
  void show(const std::vector<Row>& shownRows, std::function<void(size_t)> onPick,
            std::function<void()> onCancel) override {
    // Same order as in TestDatePicker: the old request is cancelled before the new rows and
    // callbacks go in.
    if (showing && onCancel_) {
      auto replaced = std::move(onCancel_);
      replaced();
    }
    rows = shownRows;
    showing = true;
    onPick_ = std::move(onPick);
    onCancel_ = std::move(onCancel);
  }
  void close() override {
    showing = false;
    onPick_ = nullptr;
    onCancel_ = nullptr;
  }
  void pick(size_t index) {
    // The index is passed on without a check against rows. The rows themselves stay readable after
    // closing; only showing and the callbacks are reset.
    auto onPick = std::move(onPick_);
    close();
    if (onPick) {
      onPick(index);
    }
  }
  void cancel() {
    auto onCancel = std::move(onCancel_);
    close();
    if (onCancel) {
      onCancel();
    }
  }
  std::vector<Row> rows;
  bool showing = false;

 private:
  std::function<void(size_t)> onPick_;
  std::function<void()> onCancel_;
};

}  // namespace corvane::platform::test
