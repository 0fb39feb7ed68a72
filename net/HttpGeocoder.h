#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/HttpClient.h"
#include "platform/LocationService.h"

namespace corvane::net {

// Reverse geocoding through a service of the Nominatim kind:
// "<base>/reverse?format=json&lat=…&lon=…" answers a JSON object whose
// "address" names the parts (country, state, city or town or village,
// suburb or district, road, house_number).
class HttpGeocoder final : public platform::Geocoder {
 public:
  // `client` is borrowed; `baseUrl` is the service's address without
  // "/reverse" (a trailing "/" is allowed).
  HttpGeocoder(HttpClient& client, std::string baseUrl);

  std::unique_ptr<platform::GeocodeRequest> reverse(
      double latitude, double longitude,
      std::function<void(std::optional<platform::Placemark>)> done) override;

  // The address in a service's answer; absent when it names none.
  static std::optional<platform::Placemark> placemarkOf(const std::string& answer);
  // The request's address for a coordinate.
  std::string requestUrl(double latitude, double longitude) const;

 private:
  HttpClient& client_;
  std::string baseUrl_;
};

}  // namespace corvane::net
