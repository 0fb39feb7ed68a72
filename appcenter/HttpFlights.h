#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/HttpClient.h"

namespace corvane {

// Requests of one owner in flight. A finished request's handle is set aside
// rather than destroyed from within its own callback; destroying the
// flights cancels what still runs, and no callback follows.
class HttpFlights {
 public:
  explicit HttpFlights(net::HttpClient& http) : http_(http) {}

  using Id = std::uint64_t;
  // The whole body of a reply, with its status; status 0: no reply.
  using OnText = std::function<void(long status, const std::string& body)>;
  Id getText(net::HttpRequest request, OnText done);
  // Any request with its own events; onDone ends the flight.
  Id start(net::HttpRequest request, net::HttpEvents events);
  void cancel(Id id);
  bool running(Id id) const { return flights_.contains(id); }
  // Whether any request is in flight.
  bool busy() const { return !flights_.empty(); }
  // Told when the flights go from none to some and back.
  std::function<void(bool busy)> onBusyChange;

 private:
  void finish(Id id);
  void tellBusy();

  net::HttpClient& http_;
  std::map<Id, std::unique_ptr<net::HttpTransfer>> flights_;
  std::vector<std::unique_ptr<net::HttpTransfer>> finished_;
  Id nextId_ = 1;
  bool toldBusy_ = false;
};

}  // namespace corvane
