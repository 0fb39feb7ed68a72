/*
 * Runs HTTP requests under numeric ids and tells the owner when the first starts or the last ends.
 * getText gathers a body and hands over to start, which wraps onDone so that finish takes the
 * flight out of the map before the owner's callback runs.
 */
#include "appcenter/HttpFlights.h"

namespace corvane {

HttpFlights::Id HttpFlights::getText(net::HttpRequest request, OnText done) {
  auto body = std::make_shared<std::string>();
  net::HttpEvents events;
  events.onBody = [body](std::string_view block) { body->append(block); };
  events.onDone = [body, done = std::move(done)](const net::HttpOutcome& outcome) {
    // With status 0, blocks that did arrive are dropped.
    done(outcome.status, outcome.status == 0 ? std::string() : *body);
  };
  return start(std::move(request), std::move(events));
}

HttpFlights::Id HttpFlights::start(net::HttpRequest request, net::HttpEvents events) {
  finished_.clear();
  const Id id = nextId_++;
  auto onDone = std::move(events.onDone);
  events.onDone = [this, id, onDone = std::move(onDone)](const net::HttpOutcome& outcome) {
    finish(id);
    if (onDone)
      onDone(outcome);
  };
  // Marked before it starts: a client may finish a request at once.
  flights_[id] = nullptr;
  tellBusy();
  auto transfer = http_.start(std::move(request), std::move(events));
  // An id already gone means the request ended inside http_.start, so its handle must not re-enter
  // the map and keep busy() true.
  if (auto it = flights_.find(id); it != flights_.end()) {
    it->second = std::move(transfer);
  } else {
    finished_.push_back(std::move(transfer));
  }
  return id;
}

void HttpFlights::finish(Id id) {
  auto it = flights_.find(id);
  if (it == flights_.end())
    return;
  finished_.push_back(std::move(it->second));
  flights_.erase(it);
  tellBusy();
}

void HttpFlights::cancel(Id id) {
  flights_.erase(id);
  tellBusy();
}

void HttpFlights::tellBusy() {
  if (busy() == toldBusy_)
    return;
  // Stored before the call, so a nested change compares with the new state.
  toldBusy_ = busy();
  if (onBusyChange)
    onBusyChange(toldBusy_);
}

}  // namespace corvane
