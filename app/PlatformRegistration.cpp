/*
 * Registers the engine and its main widget with a server and sends a startup report. The requests
 * form a chain: the platform registration brings a corvaneId, the software registration uses it to
 * get a widgetId, and the report sends that widgetId. Each id is stored in the registry opened
 * through the hooks before the next step begins, so a later run resumes where an earlier one
 * stopped. All requests go through send, which records them in reportService_ so that they can be
 * stopped and sent again.
 */
#include "app/PlatformRegistration.h"

#include <algorithm>
#include <utility>

#include "widget/ConfigValueReader.h"

namespace corvane {

namespace {

// Resends after the first attempt: a server that never answers sees four requests in a row.
constexpr int kMaxRetries = 3;

// The value a registration reply gives for `name`; empty when it gives none.
std::string registrationValue(const std::string& body, const std::string& name) {
  SpecConfigParser parser;
  return parser.initwithReqData(body, name, SpecConfigParser::ReqDataType::Bytes);
}

// An empty text counts as missing, so a blank registry value does not pass for an id.
bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

}  // namespace

PlatformRegistration::PlatformRegistration(net::HttpClient& http, RegistrationSettings settings,
                                           Hooks hooks)
    : http_(http), settings_(std::move(settings)), hooks_(std::move(hooks)) {}

PlatformRegistration::~PlatformRegistration() = default;

void PlatformRegistration::log(const std::string& line) const {
  if (hooks_.log)
    hooks_.log(line);
}

// The list follows reportService_, which is emptied whenever one request ends. A request that
// still runs may therefore be absent.
std::vector<std::string> PlatformRegistration::inFlight() const {
  std::vector<std::string> addresses;
  for (const Flight& flight : reportService_)
    addresses.push_back(flight.address);
  return addresses;
}

// onReply runs for any HTTP answer, error statuses included, and must judge the status itself.
// Without an answer it is not called.
void PlatformRegistration::send(Kind kind, const std::string& address, ReplyHandler onReply) {
  finishedTransfers_.clear();
  const std::uint64_t id = nextId_++;
  // Shared by the two callbacks, which run after this method has returned. The body arrives in
  // blocks and is handed on whole.
  auto body = std::make_shared<std::string>();
  net::HttpRequest request;
  request.url = address;
  request.timeout = settings_.timeout;
  net::HttpEvents events;
  events.onBody = [body](std::string_view block) { body->append(block); };
  events.onDone = [this, id, kind, body,
                   onReply = std::move(onReply)](const net::HttpOutcome& outcome) {
    // Must come first: retry and onReply may start new requests, and clearing the list after them
    // would drop the new entries.
    finished(id);
    // Status 0 means that no HTTP answer came at all. A 500 counts as a reply: it is not resent,
    // and it goes to onReply.
    if (!outcome.succeeded && outcome.status == 0) {
      log("registration server: no reply (" + outcome.error + ")");
      // A lost report is not repeated.
      if (kind != Kind::Report)
        retry(kind);
      return;
    }
    // The platform and software registrations share one failure count, and any answer to either
    // resets it.
    if (kind != Kind::Report)
      failures_ = 0;
    onReply(outcome.status, *body);
  };
  // Recorded before it starts: a client may finish a request at once.
  reportService_.push_back(Flight{id, address, kind, nullptr});
  auto transfer = http_.start(std::move(request), std::move(events));
  // Looked up by id because the entry may be gone: a request that ends inside start() has already
  // emptied the list, and its handler may have added others.
  for (Flight& flight : reportService_) {
    if (flight.id == id) {
      flight.transfer = std::move(transfer);
      return;
    }
  }
  // Already finished: the handle has nothing left to cancel.
  finishedTransfers_.push_back(std::move(transfer));
}

void PlatformRegistration::finished(std::uint64_t) {
  // Any request that ends empties the whole map; the others keep running,
  // their handles are only moved aside.
  for (Flight& flight : reportService_) {
    // A flight has no handle while its start() has not returned, and after stopAllNetService.
    if (flight.transfer)
      finishedTransfers_.push_back(std::move(flight.transfer));
  }
  reportService_.clear();
}

// The count goes up before the resend, because that request may fail at once and come back here;
// otherwise the recursion would have no end. The request is built anew from the registry, so
// nothing is sent if the ids have been stored meanwhile.
void PlatformRegistration::retry(Kind kind) {
  if (failures_ >= kMaxRetries)
    return;
  ++failures_;
  if (kind == Kind::Platform) {
    corvaneRegist();
  } else {
    softwareRegistrationFromRegistry();
  }
}

// Does nothing once a corvaneId is stored, not even the software registration, which on this path
// is only started by a successful reply.
void PlatformRegistration::corvaneRegist() {
  if (settings_.baseUrl.empty() || settings_.engineVersion.empty())
    return;
  if (present(hooks_.openRegistry().corvaneId()))
    return;
  const std::string address = registrationAddress(settings_.baseUrl, kPlatformRegistrationPath,
                                                  {{"ver", settings_.engineVersion},
                                                   {"screenSize", settings_.screenSize},
                                                   {"imei", settings_.deviceId}});
  send(Kind::Platform, address, [this](long status, const std::string& body) {
    // A 400 ends the chain silently. Other statuses are judged by whether the body holds the id.
    if (status == 400)
      return;
    const std::string corvaneId = registrationValue(body, "corvaneId");
    if (corvaneId.empty()) {
      log("registration server: the platform registration reply holds no corvaneId");
      return;
    }
    // Stored before going on, since the next step reads the id back from the registry instead of
    // taking it as an argument.
    if (!hooks_.openRegistry().storeCorvaneId(corvaneId)) {
      log("registration server: the platform id could not be stored");
      return;
    }
    softwareRegistrationFromRegistry();
  });
}

// Works on the first main widget row only, and needs the row to have an app id, which is the key
// for the updates.
void PlatformRegistration::softwareRegistrationFromRegistry() {
  if (settings_.baseUrl.empty())
    return;
  WidgetSQL registry = hooks_.openRegistry();
  const std::vector<WidgetPtr> rows = registry.selectWgtByType(kWgtTypeMain);
  const std::optional<std::string> corvaneId = registry.corvaneId();
  if (rows.empty() || !rows.front()->appId)
    return;
  const WWidget& row = *rows.front();
  // Copies the platform id into the widget's row even when the widget is already registered. The
  // row's own widgetId and md5Code are passed back so that they keep their values.
  if (present(corvaneId)) {
    registry.updateRegistration(*row.appId, row.widgetId, corvaneId, row.md5Code);
  }
  // A widget that has an id is not registered again, and no report is sent from here either.
  if (present(row.widgetId))
    return;
  // All four are sent to the server and also go into the checksum, so a gap in one stops the
  // registration.
  if (!present(corvaneId) || !present(row.channelCode) || !present(row.ver) || !present(row.imei)) {
    return;
  }
  sendSoftwareRegistration(*row.appId, *corvaneId, *row.channelCode, *row.ver, *row.imei);
}

// Registers from the widget object passed in rather than from the registry row. Only the corvaneId
// is taken from the registry, when the object has none.
void PlatformRegistration::wgtRegist(const WWidget& widget) {
  if (settings_.baseUrl.empty())
    return;
  std::optional<std::string> corvaneId = widget.corvaneId;
  if (!present(corvaneId))
    corvaneId = hooks_.openRegistry().corvaneId();
  if (present(widget.widgetId) || !present(corvaneId) || !present(widget.appId) ||
      !present(widget.channelCode) || !present(widget.ver) || !present(widget.imei)) {
    return;
  }
  sendSoftwareRegistration(*widget.appId, *corvaneId, *widget.channelCode, *widget.ver,
                           *widget.imei);
}

void PlatformRegistration::sendSoftwareRegistration(const std::string& appId,
                                                    const std::string& corvaneId,
                                                    const std::string& channelCode,
                                                    const std::string& ver,
                                                    const std::string& imei) {
  // Computed over the five values sent plus the configured salts. The same text goes into the
  // address and, after the reply, into the registry.
  const std::string md5Code = md5Str(imei, corvaneId, appId, ver, channelCode, settings_.salts);
  const std::string address = registrationAddress(settings_.baseUrl, kSoftwareRegistrationPath,
                                                  {{"corvaneId", corvaneId},
                                                   {"appId", appId},
                                                   {"channelCode", channelCode},
                                                   {"ver", ver},
                                                   {"imei", imei},
                                                   {"md5Code", md5Code}});
  send(Kind::Software, address,
       [this, appId, corvaneId, md5Code](long status, const std::string& body) {
         if (status == 400)
           return;
         const std::string widgetId = registrationValue(body, "widgetId");
         if (widgetId.empty()) {
           log("registration server: the software registration reply holds no widgetId");
           return;
         }
         if (!hooks_.openRegistry().updateRegistration(appId, widgetId, corvaneId, md5Code)) {
           log("registration server: the widget id could not be stored");
           return;
         }
         // A bare widget is enough: wgtReport reads nothing but the widgetId.
         WWidget registered;
         registered.appId = appId;
         registered.widgetId = widgetId;
         wgtReport(registered);
       });
}

void PlatformRegistration::wgtReport(const WWidget& widget) {
  if (settings_.baseUrl.empty() || !present(widget.widgetId))
    return;
  const std::string address =
      registrationAddress(settings_.baseUrl, kStartupReportPath, {{"widgetId", *widget.widgetId}});
  // The status is ignored; applyReport acts only on the values it finds in the body.
  send(Kind::Report, address, [this](long, const std::string& body) { applyReport(body); });
}

void PlatformRegistration::applyReport(const std::string& body) {
  const StartupReportReply reply = parseStartupReport(body);
  if (const std::optional<int> value = mySpaceValue(reply)) {
    WidgetSQL registry = hooks_.openRegistry();
    const std::vector<WidgetPtr> rows = registry.selectWgtByType(kWgtTypeMain);
    // The order of the tests carries the rule: an unchanged value writes nothing, and the hook
    // hears of a change only after it was stored. The value is stored even when no hook is set.
    if (!rows.empty() && rows.front()->appId && rows.front()->showMySpace != *value &&
        registry.updateShowMySpace(*rows.front()->appId, *value) && hooks_.mySpaceChanged) {
      hooks_.mySpaceChanged(*value);
    }
  }
  // A reply without this value leaves the advertisement as it is, but one that is no number is
  // passed on as 0: "2" gives 2, "abc" gives 0.
  if (auto ad = reply.find("widgetAdStatus"); ad != reply.end() && hooks_.adStatusChanged) {
    int status = 0;
    try {
      status = std::stoi(ad->second);
    } catch (...) {
      status = 0;
    }
    hooks_.adStatusChanged(status);
  }
}

// Only the handles are dropped. The entries stay, as their kinds tell startAllNetService what to
// send again.
void PlatformRegistration::stopAllNetService() {
  for (Flight& flight : reportService_)
    flight.transfer.reset();
}

void PlatformRegistration::startAllNetService() {
  if (reportService_.empty())
    return;
  // Moved out first, because each resend appends to reportService_ and would disturb a loop over
  // it.
  std::vector<Flight> cut = std::move(reportService_);
  reportService_.clear();
  for (const Flight& flight : cut) {
    // The kind decides, not the old address: each request is rebuilt from current data, so a
    // platform registration whose id has been stored since sends nothing.
    switch (flight.kind) {
      case Kind::Platform:
        corvaneRegist();
        break;
      case Kind::Software:
        // The widget in memory is preferred; the registry row stands in when there is no hook or
        // no main widget.
        if (WidgetPtr main = hooks_.mainWidget ? hooks_.mainWidget() : nullptr) {
          wgtRegist(*main);
        } else {
          softwareRegistrationFromRegistry();
        }
        break;
      case Kind::Report:
        // Without a main widget the report is dropped.
        if (WidgetPtr main = hooks_.mainWidget ? hooks_.mainWidget() : nullptr) {
          // The in-memory main widget may not know the id a registration
          // of this run brought; the registry does.
          if (!present(main->widgetId)) {
            const auto rows = hooks_.openRegistry().selectWgtByType(kWgtTypeMain);
            if (!rows.empty())
              main = rows.front();
          }
          wgtReport(*main);
        }
        break;
    }
  }
}

}  // namespace corvane
