#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/jabber/LibJabber.h"

namespace corvane {

// zodJabber: one XMPP chat session for the whole engine. Its events go to
// the page whose plugin called zodJabber last; a plugin that goes (its
// view closed) stops listening first, so no event reaches a freed page.
class EUExJabber : public EUExPlugin<EUExJabber>, public jabber::JabberListener {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExJabber() override;

  static const MethodTable& methodTable();
  // The engine's one session.
  static jabber::LibJabber& session();

  // (user name, password, host, port) → cbLogin.
  void login(const std::vector<std::string>& args);
  // (text, user name).
  void sendData(const std::vector<std::string>& args);
  // (path, destination address) → cbSendFile, or the missing-file error.
  void sendFile(const std::vector<std::string>& args);
  // (save path) → cbReceiveFile once the file is whole or failed.
  void receiveFile(const std::vector<std::string>& args);
  void refuseAcceptFile(const std::vector<std::string>& args);
  void close(const std::vector<std::string>& args);

  // The session reports.
  void jabberLogin(bool succeeded) override;
  void jabberData(const std::string& from, const std::string& body) override;
  void jabberFile(const std::string& from, const std::string& fileName, std::int64_t size) override;
  void jabberSendFile(bool succeeded) override;
  void jabberReceiveFile(bool succeeded) override;
  void jabberOffLine() override;
  void jabberPresence(const std::string& from, bool available) override;

 private:
  // This page becomes the one that hears the session.
  void listen();
};

}  // namespace corvane
