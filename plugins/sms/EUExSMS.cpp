#include "plugins/sms/EUExSMS.h"

#include "base/BUtility.h"
#include "base/Translation.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/handoff/SystemHandoff.h"

namespace corvane {
namespace {

constexpr int kPluginNumber = 18;
constexpr int kOpenMethod = 1;

// The characters a recipient number may hold besides digits and letters.
constexpr std::string_view kNumberCharacters = "+,;()";

}  // namespace

const EUExSMS::MethodTable& EUExSMS::methodTable() {
  static const MethodTable table{
      {"open", &EUExSMS::open},
      {"send", &EUExSMS::send},
  };
  return table;
}

void EUExSMS::send(const std::vector<std::string>& args) {
  open(args);
}

void EUExSMS::notSupported() {
  jsFailedWithOpId(0, kPluginNumber, kOpenMethod, ErrorKind::NotSupported);
}

void EUExSMS::open(const std::vector<std::string>& args) {
  // The system's messages program sends without asking; the engine asks
  // unless the user has just acted in the page.
  handoff::afterUserConsent(*this, tr("The application wants to send a text message. Send it?"),
                            pageToken_, [this, args] { openConfirmed(args); });
}

void EUExSMS::openConfirmed(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const platform::DeviceProfile& profile = meBrwView()->platform().deviceProfile();
  if (profile.model == "iPod touch") {
    notSupported();
    return;
  }
  const std::string number = handoff::escapeUriPart(arg(args, 0), kNumberCharacters);
  if (BUtility::getSystemVersion(profile.systemVersion) < 4) {
    // Systems before 4 had no composer: the number alone, without the text.
    handoff::handOver(*this, "sms://" + number, pageToken_);
    return;
  }
  // The address form of a message with its text (RFC 5724).
  const std::string body = BUtility::unescapePercent(arg(args, 1)).value_or("");
  std::string uri = "sms:" + number;
  if (!body.empty()) {
    uri += "?body=" + handoff::escapeUriPart(body);
  }
  handoff::handOver(*this, uri, pageToken_, [this] { notSupported(); });
}

}  // namespace corvane
