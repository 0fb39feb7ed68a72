#include "plugins/call/EUExCall.h"

#include "base/BUtility.h"
#include "base/Translation.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/handoff/SystemHandoff.h"

namespace corvane {
namespace {

// The characters a dialled number may hold besides digits and letters
// ("+" and pauses, "*" and "#" are escaped as the address needs).
constexpr std::string_view kNumberCharacters = "+,;()";

constexpr const char* kCallQuestion =
    N_("The application wants to make a phone call. Dial the number?");

std::string telUri(const std::string& number) {
  return "tel://" + handoff::escapeUriPart(number, kNumberCharacters);
}

}  // namespace

const EUExCall::MethodTable& EUExCall::methodTable() {
  static const MethodTable table{
      {"call", &EUExCall::call},
      {"dial", &EUExCall::dial},
      {"facetime", &EUExCall::facetime},
  };
  return table;
}

void EUExCall::call(const std::vector<std::string>& args) {
  PluginHost* view = meBrwView();
  platform::AlertUi* alerts = view != nullptr ? view->platform().alerts() : nullptr;
  phoneNumber_ = arg(args, 0);
  if (alerts == nullptr) {
    // A call is never placed without the user's yes.
    BUtility::writeLog("zodCall.call: no way to ask the user; no call placed");
    return;
  }
  std::weak_ptr<int> alive = alive_;
  alerts->show(tr("Phone call"), tr(kCallQuestion), {tr("Cancel"), tr("Dial")},
               [this, alive](size_t index) {
                 if (alive.expired() || index != 1) {
                   return;
                 }
                 handoff::handOver(*this, telUri(phoneNumber_), alive);
               });
}

void EUExCall::dial(const std::vector<std::string>& args) {
  // No system prompt follows here, unlike on a phone: the engine asks
  // unless the user has just acted in the page.
  const std::string uri = telUri(arg(args, 0));
  handoff::afterUserConsent(*this, tr(kCallQuestion), alive_,
                            [this, uri] { handoff::handOver(*this, uri, alive_); });
}

void EUExCall::facetime(const std::vector<std::string>& args) {
  // Without a handler nothing happens; the log says so.
  const std::string uri = "facetime://" + handoff::escapeUriPart(arg(args, 0), "@+");
  handoff::afterUserConsent(*this, tr(kCallQuestion), alive_,
                            [this, uri] { handoff::handOver(*this, uri, alive_); });
}

}  // namespace corvane
