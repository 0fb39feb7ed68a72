// zodSocketMgr from a real page: TCP and UDP against echo peers on the
// loopback address, with the engine's own bridge, stubs and GIO sockets.
#include <gtest/gtest.h>

#include <string>

#include "PluginPage.h"
#include "support/LoopbackPeers.h"

namespace corvane::e2e {
namespace {

using testing::LoopbackTcpPeer;
using testing::LoopbackUdpEcho;

// Quotes of both kinds, a backslash, line breaks of both styles, CJK, an
// emoji and percent signs.
const std::string kSample =
    R"JS(var sample = "say \"hi\", it's me\nline two\r\nback\\slash 中文 😀 100% %41 end";)JS";

// `script` with every "PORT" replaced by `port`.
std::string withPort(std::string script, std::uint16_t port) {
  const std::string text = std::to_string(port);
  // The search resumes at the spot just replaced. Digits can't spell "PORT", so each pass finds a
  // later hit and the loop ends at npos. With port 4321, the script's 'PORT' becomes '4321'.
  for (size_t at = script.find("PORT"); at != std::string::npos; at = script.find("PORT", at)) {
    script.replace(at, 4, text);
  }
  return script;
}

// TCP keeps no message borders, so the echo may arrive in pieces. The page therefore collects them
// in `got` and compares only once it is as long as the sample. A disconnect also finishes the
// page, so a dropped connection shows up as a wrong result.
TEST(SocketPluginE2eTest, TcpTextComesBackExactly) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  PluginPage page;
  EXPECT_EQ(page.run(kSample + withPort(R"JS(
    var got = '';
    zodSocketMgr.cbCreateTCPSocket = function (opId, type, code) {
      if (code !== 0) return finish('create answered ' + code);
      zodSocketMgr.setInetAddressAndPort('1', '127.0.0.1', 'PORT');
    };
    zodSocketMgr.cbConnected = function (opId, type, code) {
      zodSocketMgr.sendData('1', sample);
    };
    zodSocketMgr.onData = function (opId, data) {
      got += data;
      if (got.length >= sample.length) finish(got === sample ? 'same' : 'got ' + JSON.stringify(got));
    };
    zodSocketMgr.onDisconnected = function (opId) { finish('disconnected'); };
    zodSocketMgr.createTCPSocket('1');
  )JS",
                                        peer.port())),
            "same");
}

TEST(SocketPluginE2eTest, UdpEchoArrivesWithItsSenderPrefix) {
  LoopbackUdpEcho echo;
  PluginPage page;
  EXPECT_EQ(page.run(kSample + withPort(R"JS(
    zodSocketMgr.cbCreateUDPSocket = function (opId, type, code) {
      if (code !== 0) return finish('create answered ' + code);
      zodSocketMgr.setInetAddressAndPort('2', '127.0.0.1', 'PORT');
      zodSocketMgr.sendData('2', sample);
    };
    zodSocketMgr.cbSendData = function (opId, type, code) {
      if (code !== 0) finish('send answered ' + code);
    };
    zodSocketMgr.onData = function (opId, data) {
      var expected = '{127.0.0.1:PORT}' + sample;
      finish(opId === 2 && data === expected ? 'same' : 'got ' + opId + ' ' + JSON.stringify(data));
    };
    zodSocketMgr.createUDPSocket('2', '0');
  )JS",
                                        echo.port())),
            "same");
}

// The address is set straight after the create call, without waiting for its answer. Either
// callback leads to finish, so the result names the one that came.
TEST(SocketPluginE2eTest, ClosedPortGivesDisconnectedWithoutConnected) {
  PluginPage page;
  EXPECT_EQ(page.run(withPort(R"JS(
    zodSocketMgr.cbConnected = function (opId) { finish('connected'); };
    zodSocketMgr.onDisconnected = function (opId) {
      // A connect that was wrongly reported would have come first.
      setTimeout(function () { finish('disconnected ' + opId); }, 200);
    };
    zodSocketMgr.createTCPSocket('3');
    zodSocketMgr.setInetAddressAndPort('3', '127.0.0.1', 'PORT');
  )JS",
                              testing::closedTcpPort())),
            "disconnected 3");
}

// Each step starts from the callback before it: connecting triggers the close, the disconnect
// triggers a send, and the send's answer ends the page. The joined string therefore pins the order
// as well as the codes, and the final 1 is the answer for a socket already reported as
// disconnected.
TEST(SocketPluginE2eTest, ClosingAConnectedSocketReportsDisconnected) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  PluginPage page;
  EXPECT_EQ(page.run(withPort(R"JS(
    var steps = [];
    zodSocketMgr.cbConnected = function (opId) {
      steps.push('connected');
      zodSocketMgr.closeSocket('4');
    };
    zodSocketMgr.onDisconnected = function (opId) {
      steps.push('disconnected ' + opId);
      zodSocketMgr.sendData('4', 'after close');
    };
    zodSocketMgr.cbSendData = function (opId, type, code) {
      steps.push('send ' + code);
      finish(steps.join(', '));
    };
    zodSocketMgr.createTCPSocket('4');
    zodSocketMgr.setInetAddressAndPort('4', '127.0.0.1', 'PORT');
  )JS",
                              peer.port())),
            "connected, disconnected 4, send 1");
}

}  // namespace
}  // namespace corvane::e2e
