/*
 * Bridges page calls and one XMPP session shared by all instances of the plugin. Calls arrive as
 * string lists, are decoded and checked here, and go on to the static session; its reports come
 * back through the listener methods and leave as callbacks or as script run in the view. Each page
 * method first makes its own instance the listener, so later reports go to the page that called
 * last. A login or file offer that cannot start is answered at once; one that starts is answered
 * later by the matching listener method.
 */
#include "plugins/jabber/EUExJabber.h"

#include <filesystem>
#include <system_error>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/filemgr/NumericArgument.h"

namespace corvane {
namespace {

constexpr int kPluginNumber = 11;
constexpr int kSendFileMethod = 3;

// Page texts come percent-escaped; one that does not decode is taken as
// written.
std::string decoded(const std::string& text) {
  return BUtility::unescapePercent(text).value_or(text);
}

// A text escaped for a single-quoted script string; empty when it cannot
// be (not UTF-8).
std::string scriptText(const std::string& text) {
  return BUtility::getTransferredString(decoded(text)).value_or("");
}

}  // namespace

jabber::LibJabber& EUExJabber::session() {
  static jabber::LibJabber shared;
  return shared;
}

EUExJabber::~EUExJabber() {
  // Another instance may have taken over since; clearing the listener unconditionally would
  // silence that page.
  if (session().listener() == this) {
    session().setListener(nullptr);
  }
}

const EUExJabber::MethodTable& EUExJabber::methodTable() {
  static const MethodTable table{
      {"login", &EUExJabber::login},
      {"sendData", &EUExJabber::sendData},
      {"sendFile", &EUExJabber::sendFile},
      {"receiveFile", &EUExJabber::receiveFile},
      {"refuseAcceptFile", &EUExJabber::refuseAcceptFile},
      {"close", &EUExJabber::close},
  };
  return table;
}

void EUExJabber::listen() {
  session().setListener(this);
}

void EUExJabber::login(const std::vector<std::string>& args) {
  listen();
  const int port = filemgr::intValue(arg(args, 3));
  platform::Sockets* sockets = meBrwView() != nullptr ? meBrwView()->platform().sockets() : nullptr;
  if (port <= 0 || port > 65535) {
    warnArgument("the port must be a number from 1 to 65535");
  }
  // The range test comes before the cast, which would turn 70758 into 5222. It also comes before
  // session().login, so a bad port leaves a running session untouched.
  const bool started =
      sockets != nullptr && port > 0 && port <= 65535 &&
      session().login(*sockets, decoded(arg(args, 0)), decoded(arg(args, 1)), decoded(arg(args, 2)),
                      static_cast<std::uint16_t>(port),
                      meBrwView() != nullptr ? meBrwView()->jabberDomain() : std::string());
  // Covers only a login that did not begin; the server's verdict comes later through jabberLogin,
  // with the same callback.
  if (!started) {
    jsSuccessWithName("zodJabber.cbLogin", 0, kDataInt, 1);
  }
}

void EUExJabber::sendData(const std::vector<std::string>& args) {
  listen();
  session().sendData(decoded(arg(args, 0)), decoded(arg(args, 1)));
}

void EUExJabber::sendFile(const std::vector<std::string>& args) {
  listen();
  const std::optional<std::string> path = absPath(arg(args, 0), base::PathAccess::Read);
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as no file instead of throwing.
  if (!path || !std::filesystem::is_regular_file(*path, ec)) {
    jsFailedWithOpId(0, kPluginNumber, kSendFileMethod, ErrorKind::FileMissing);
    return;
  }
  // The session refuses when it is not logged in, another transfer is under way, or the file is
  // empty or too large. No listener call follows a refusal, so the answer is given here.
  if (!session().sendFile(*path, decoded(arg(args, 1)))) {
    jsSuccessWithName("zodJabber.cbSendFile", 0, kDataInt, 1);
  }
}

void EUExJabber::receiveFile(const std::vector<std::string>& args) {
  listen();
  if (session().jabberFTStatus() != jabber::kOfferReceived) {
    return;
  }
  // The page chooses where the file goes, inside the application's
  // folders; the peer's file name plays no part in it.
  const std::optional<std::string> path = absPath(arg(args, 0), base::PathAccess::Write);
  std::error_code ec;
  if (!path || std::filesystem::is_directory(*path, ec)) {
    warnArgument("the save path is not a file the page may write");
    jsSuccessWithName("zodJabber.cbReceiveFile", 0, kDataInt, 1);
    return;
  }
  // A folder that cannot be made is not reported here: the first block then fails to open the file
  // and jabberReceiveFile answers with 1.
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
  session().receiveFile(*path);
}

void EUExJabber::refuseAcceptFile(const std::vector<std::string>&) {
  listen();
  session().refuseAcceptFile();
}

void EUExJabber::close(const std::vector<std::string>&) {
  listen();
  session().close();
}

void EUExJabber::jabberLogin(bool succeeded) {
  jsSuccessWithName("zodJabber.cbLogin", 0, kDataInt, succeeded ? 0 : 1);
}

void EUExJabber::jabberData(const std::string& from, const std::string& body) {
  evaluateInView("if(zodJabber.onData!=null){zodJabber.onData('" + scriptText(from + ":" + body) +
                 "')}");
}

void EUExJabber::jabberFile(const std::string& from, const std::string& fileName,
                            std::int64_t size) {
  // The size goes in unquoted, as a script number; the two names are escaped, since the peer
  // chooses them.
  evaluateInView("if(zodJabber.onFile!=null){zodJabber.onFile('" + scriptText(from) + "','" +
                 scriptText(fileName) + "'," + std::to_string(size) + ")}");
}

void EUExJabber::jabberSendFile(bool succeeded) {
  jsSuccessWithName("zodJabber.cbSendFile", 0, kDataInt, succeeded ? 0 : 1);
}

void EUExJabber::jabberReceiveFile(bool succeeded) {
  jsSuccessWithName("zodJabber.cbReceiveFile", 0, kDataInt, succeeded ? 0 : 1);
}

void EUExJabber::jabberPresence(const std::string& from, bool available) {
  evaluateInView("if(zodJabber.onPresence!=null){zodJabber.onPresence('" + scriptText(from) +
                 "','" + (available ? "available" : "unavailable") + "')}");
}

void EUExJabber::jabberOffLine() {
  evaluateInView("if(zodJabber.onOffLine!=null){zodJabber.onOffLine()}");
}

}  // namespace corvane
