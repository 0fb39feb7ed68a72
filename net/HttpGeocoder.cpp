/*
 * Looks up the address of a coordinate with one GET and maps the JSON answer to a placemark.
 * reverse() builds the URL and returns a request object that owns the transfer; the transfer's
 * callbacks gather status and body, and its end hands the body to placemarkOf. A failed transfer,
 * another status or an unusable answer reaches the caller as an absent placemark, without a
 * reason.
 */
#include "net/HttpGeocoder.h"

#include <charconv>
#include <chrono>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace corvane::net {
namespace {

// A geocoder that does not answer within this long has failed.
constexpr std::chrono::seconds kTimeout{10};
// Answers larger than this are not addresses.
constexpr size_t kLongestAnswer = 1024 * 1024;

// The order of the keys is the order of preference; a value that is empty or not a string is
// passed over.
std::optional<std::string> firstOf(const nlohmann::json& address,
                                   std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto it = address.find(key);
    if (it != address.end() && it->is_string() && !it->get<std::string>().empty()) {
      return it->get<std::string>();
    }
  }
  return std::nullopt;
}

class HttpGeocodeRequest final : public platform::GeocodeRequest {
 public:
  HttpGeocodeRequest(HttpClient& client, const std::string& url,
                     std::function<void(std::optional<platform::Placemark>)> done)
      : done_(std::move(done)) {
    HttpRequest request;
    request.url = url;
    request.timeout = kTimeout;
    HttpEvents events;
    // The callbacks hold a bare this. Destroying the request destroys transfer_, which cancels the
    // transfer, and no callback follows.
    events.onResponse = [this](const ResponseHead& head) { status_ = head.status; };
    events.onBody = [this](std::string_view block) {
      // A body of exactly the limit still passes. Once a block is dropped, tooLong_ stays set, so
      // a later, smaller block that fits cannot make the gapped body count.
      if (body_.size() + block.size() <= kLongestAnswer) {
        body_.append(block);
      } else {
        tooLong_ = true;
      }
    };
    events.onDone = [this](const HttpOutcome& outcome) {
      // The callback and the result are locals, and no member is read once the report runs,
      // because the caller may drop this request from inside it.
      auto report = std::move(done_);
      std::optional<platform::Placemark> placemark;
      // A request without a file target succeeds with any status, so an error page has to be ruled
      // out here.
      if (outcome.succeeded && status_ == 200 && !tooLong_) {
        placemark = HttpGeocoder::placemarkOf(body_);
      }
      if (report) {
        report(std::move(placemark));
      }
    };
    transfer_ = client.start(std::move(request), std::move(events));
  }

 private:
  std::function<void(std::optional<platform::Placemark>)> done_;
  long status_ = 0;
  std::string body_;
  bool tooLong_ = false;
  // Declared last, so it is destroyed first, while the members its callbacks use still exist.
  std::unique_ptr<HttpTransfer> transfer_;
};

}  // namespace

HttpGeocoder::HttpGeocoder(HttpClient& client, std::string baseUrl)
    : client_(client), baseUrl_(std::move(baseUrl)) {
  // requestUrl adds "/reverse" itself, so "base//" is cut to "base".
  while (!baseUrl_.empty() && baseUrl_.back() == '/') {
    baseUrl_.pop_back();
  }
}

std::string HttpGeocoder::requestUrl(double latitude, double longitude) const {
  // Always with a decimal point, whatever the user's locale.
  auto fixed = [](double value) {
    char text[64];
    // 52.5 becomes "52.5000000". A value too long for the buffer, such as 1e60, is sent as "0".
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
  };
  return baseUrl_ + "/reverse?format=json&lat=" + fixed(latitude) + "&lon=" + fixed(longitude);
}

std::unique_ptr<platform::GeocodeRequest> HttpGeocoder::reverse(
    double latitude, double longitude,
    std::function<void(std::optional<platform::Placemark>)> done) {
  return std::make_unique<HttpGeocodeRequest>(client_, requestUrl(latitude, longitude),
                                              std::move(done));
}

std::optional<platform::Placemark> HttpGeocoder::placemarkOf(const std::string& answer) {
  // With exceptions off, malformed text yields a discarded value, which the object check below
  // turns away.
  auto json = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    return std::nullopt;
  }
  auto address = json.find("address");
  if (address == json.end() || !address->is_object()) {
    return std::nullopt;
  }
  platform::Placemark placemark;
  // An address with none of these keys still gives a placemark, with its fields absent.
  placemark.country = firstOf(*address, {"country"});
  placemark.administrativeArea = firstOf(*address, {"state", "province", "region"});
  placemark.locality = firstOf(*address, {"city", "town", "village", "municipality"});
  placemark.subLocality = firstOf(*address, {"suburb", "city_district", "district", "borough"});
  placemark.thoroughfare = firstOf(*address, {"road", "pedestrian", "street"});
  placemark.subThoroughfare = firstOf(*address, {"house_number"});
  return placemark;
}

}  // namespace corvane::net
