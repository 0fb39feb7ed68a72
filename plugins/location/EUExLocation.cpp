/*
 * Gives pages position updates and reverse geocoding through state shared by all plugin objects.
 * openLocation makes the calling page the opener and starts a session if none runs; each fix is
 * then looked up against the current opener and sent as a script line. getAddress works once an
 * opener is set and answers through a callback. Callbacks find their page through the shared state
 * instead of capturing it, so release() can detach a page by clearing its pointers.
 */
#include "plugins/location/EUExLocation.h"

#include <charconv>
#include <cstdlib>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {
namespace {

// The engine's one location session and the plugin its events go to.
struct LocationState {
  std::unique_ptr<platform::LocationSession> session;
  // The page that opened the location last (borrowed; cleared when that
  // plugin is cleaned or destroyed).
  EUExLocation* opener = nullptr;
  std::unique_ptr<platform::GeocodeRequest> geocoding;
  // The plugin that asked for an address last (borrowed). release() clears it together with the
  // request.
  EUExLocation* geocodingFor = nullptr;
};

LocationState& state() {
  static LocationState instance;
  return instance;
}

// std::to_chars ignores the locale, so the decimal mark is a point; a comma would split one number
// into two script arguments. The values passed in come from floats, whose longest fixed form fits
// the 64 characters.
std::string sixDecimals(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(text, end) : std::string("0.000000");
}

}  // namespace

EUExLocation::~EUExLocation() {
  release();
}

const EUExLocation::MethodTable& EUExLocation::methodTable() {
  static const MethodTable table{
      {"openLocation", &EUExLocation::openLocation},
      {"closeLocation", &EUExLocation::closeLocation},
      {"getAddress", &EUExLocation::getAddress},
  };
  return table;
}

// Going through float shows in the digits: 100.1 is sent as 100.099998. The script tests the
// page's handler first, so a page without one is left alone.
std::string EUExLocation::changeLine(double latitude, double longitude) {
  return "if(zodLocation.onChange!=null){zodLocation.onChange(" +
         sixDecimals(static_cast<float>(latitude)) + "," +
         sixDecimals(static_cast<float>(longitude)) + ")}";
}

std::string EUExLocation::addressText(const platform::Placemark& placemark) {
  std::string text;
  auto add = [&text](const std::optional<std::string>& part, bool spaced) {
    if (!part || part->empty()) {
      return;
    }
    if (!text.empty() && spaced) {
      text += ' ';
    }
    text += *part;
  };
  add(placemark.country, true);
  add(placemark.administrativeArea, true);
  add(placemark.locality, true);
  add(placemark.subLocality, true);
  add(placemark.thoroughfare, true);
  // The number gets a space only when the street is absent: "Berlin", "Hauptweg", "5" gives
  // "Berlin Hauptweg5", while "Berlin", "5" gives "Berlin 5".
  add(placemark.subThoroughfare, !placemark.thoroughfare);
  return text;
}

void EUExLocation::openLocation(const std::vector<std::string>&) {
  if (meBrwView() == nullptr) {
    return;
  }
  LocationState& s = state();
  // Set before the service is looked up, so getAddress works for this page even on a system
  // without a location service.
  s.opener = this;
  platform::LocationService* service = meBrwView()->platform().location();
  if (service == nullptr) {
    warnAuthor("corvane: zodLocation.openLocation: this system has no location service");
    return;
  }
  if (s.session) {
    return;  // the running session now reports to this page
  }
  platform::LocationEvents events;
  events.onFix = [](double latitude, double longitude) {
    // Read anew at each fix, because another page may have taken over since the session started.
    if (EUExLocation* opener = state().opener) {
      opener->evaluateInView(changeLine(latitude, longitude));
    }
  };
  events.onFailure = [](const std::string& reason) {
    LocationState& current = state();
    if (current.opener != nullptr) {
      current.opener->warnAuthor("corvane: zodLocation: " + reason);
    }
    // The updates stop; the next openLocation starts them again. The
    // session is released on the loop, not inside its own report.
    if (current.session && current.opener != nullptr && current.opener->meBrwView() != nullptr) {
      // Taking the pointer out empties the shared slot at once, so an openLocation that comes
      // before the posted deletion can already start a new session.
      auto* session = current.session.release();
      current.opener->meBrwView()->platform().mainLoop().post([session] { delete session; });
    }
  };
  s.session = service->start(std::move(events));
}

void EUExLocation::closeLocation(const std::vector<std::string>&) {
  // The opener stays set, so getAddress still answers after the updates have stopped.
  state().session.reset();
}

void EUExLocation::getAddress(const std::vector<std::string>& args) {
  LocationState& s = state();
  if (meBrwView() == nullptr || s.opener == nullptr) {
    return;
  }
  platform::Geocoder* geocoder = meBrwView()->platform().geocoder();
  if (geocoder == nullptr) {
    warnAuthor(
        "corvane: zodLocation.getAddress: no geocoding service (set geocoder_url in Info.json "
        "or CORVANE_GEOCODER_URL)");
    return;
  }
  // Text that is not a number converts to 0.
  const double latitude = std::strtod(arg(args, 0).c_str(), nullptr);
  const double longitude = std::strtod(arg(args, 1).c_str(), nullptr);
  s.geocoding.reset();
  // Set before reverse() is called, so an answer finds its receiver however early it comes.
  s.geocodingFor = this;
  s.geocoding =
      geocoder->reverse(latitude, longitude, [](std::optional<platform::Placemark> placemark) {
        LocationState& current = state();
        EUExLocation* asker = current.geocodingFor;
        if (asker == nullptr) {
          return;
        }
        if (!placemark) {
          asker->warnAuthor(
              "corvane: zodLocation.getAddress: the geocoding service found no address (check "
              "geocoder_url in Info.json or CORVANE_GEOCODER_URL)");
          return;
        }
        std::string text = addressText(*placemark);
        // Text that cannot be unescaped is used as it stands.
        text = BUtility::unescapePercent(text).value_or(text);
        if (!text.empty()) {
          asker->jsSuccessWithText("zodLocation.cbGetAddress", 0, kDataText, text);
        }
      });
}

void EUExLocation::clean() {
  release();
}

// Does nothing for a page that is neither opener nor asker. The pointers are cleared on the first
// run, so clean() followed by the destructor is harmless.
void EUExLocation::release() {
  LocationState& s = state();
  if (s.opener == this) {
    s.session.reset();
    s.opener = nullptr;
  }
  if (s.geocodingFor == this) {
    s.geocoding.reset();
    s.geocodingFor = nullptr;
  }
}

}  // namespace corvane
