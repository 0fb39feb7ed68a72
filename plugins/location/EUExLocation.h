#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/LocationService.h"

namespace corvane {

// zodLocation: the position as it changes, and the address of a
// coordinate. One location session serves the whole engine; its events go
// to the page that opened it last.
class EUExLocation : public EUExPlugin<EUExLocation> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExLocation() override;

  static const MethodTable& methodTable();

  // Starts the updates (when they are not running) and sends them to this
  // page from now on.
  void openLocation(const std::vector<std::string>& args);
  // Stops the updates, whichever page opened them.
  void closeLocation(const std::vector<std::string>& args);
  // (latitude, longitude): the address through cbGetAddress, once a page
  // has opened the location; nothing when it cannot be found.
  void getAddress(const std::vector<std::string>& args);

  // Stops the updates when this page opened them; another page's stay.
  void clean() override;

  // The onChange line for a position (single precision, six decimals).
  static std::string changeLine(double latitude, double longitude);
  // An address in one line: the parts the geocoder named, separated by
  // spaces, the house number straight after the street.
  static std::string addressText(const platform::Placemark& placemark);

 private:
  void release();
};

}  // namespace corvane
