#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::platform {

// What a running location session reports, always on the main loop.
struct LocationEvents {
  // A new position, in degrees (WGS 84).
  std::function<void(double latitude, double longitude)> onFix;
  // The source is gone or never answered; `reason` names what to set for
  // the engine log. Nothing follows it. An address that cannot be used at
  // all is reported inside start().
  std::function<void(const std::string& reason)> onFailure;
};

// A running session; destroying it stops its updates and reports nothing.
class LocationSession {
 public:
  virtual ~LocationSession() = default;
};

// Positions from the system's location source.
class LocationService {
 public:
  virtual ~LocationService() = default;
  virtual std::unique_ptr<LocationSession> start(LocationEvents events) = 0;
};

// A postal address split as geocoders give it; each part absent when the
// geocoder did not name it.
struct Placemark {
  std::optional<std::string> country;
  std::optional<std::string> administrativeArea;
  std::optional<std::string> locality;
  std::optional<std::string> subLocality;
  std::optional<std::string> thoroughfare;
  std::optional<std::string> subThoroughfare;
};

// A running reverse geocoding; destroying it cancels it and reports nothing.
class GeocodeRequest {
 public:
  virtual ~GeocodeRequest() = default;
};

// Turns a coordinate into an address.
class Geocoder {
 public:
  virtual ~Geocoder() = default;
  // `done` gets the address, or nothing when the service failed or knows
  // no address there; always on the main loop, never before this returns.
  virtual std::unique_ptr<GeocodeRequest> reverse(
      double latitude, double longitude, std::function<void(std::optional<Placemark>)> done) = 0;
};

}  // namespace corvane::platform
