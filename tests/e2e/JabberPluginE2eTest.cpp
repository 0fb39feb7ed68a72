// zodJabber from a real page against a real ejabberd started by the test:
// log-in, chat both ways with awkward text, and files both ways by in-band
// transfer, with a plain client as the other account.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>

#include "EjabberdServer.h"
#include "PluginPage.h"
#include "plugins/jabber/JabberText.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using jabber::XmlElement;

// Quotes of both kinds, markup characters, line feeds and CJK.
const std::string kTricky = "say \"hi\" & it's <b>bold</b>\nline two\n中文 テスト 한국어";

// One ejabberd serves the whole suite, with the accounts alice and bob kept from test to test. In
// the tests the page logs in as alice, while bob, where he is needed, is a plain client on a
// second thread, because the test's own thread is busy in page.run().
class JabberPluginE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = std::make_unique<EjabberdServer>();
    // Accounts are registered only on a running server. A failed start is not reported here but by
    // SetUp(), once for each test.
    if (server->started()) {
      server->registerUser("alice", "secret1");
      server->registerUser("bob", "secret2");
    }
  }
  static void TearDownTestSuite() { server.reset(); }

  // A fatal failure in SetUp() keeps GoogleTest from running the test body, so no test goes on to
  // use the port of a server that is not there.
  void SetUp() override { ASSERT_TRUE(server->started()) << "ejabberd did not start"; }

  // The page's script with PORT, HOST and TRICKY filled in.
  static std::string script(std::string text) {
    // The search resumes behind the inserted text, so a value that contains its own placeholder
    // cannot loop for ever. Every occurrence is replaced, even inside words, so scripts must not
    // use these capitals for anything else. With port 40000, the script's 'PORT' becomes '40000',
    // still a quoted string.
    const auto replace = [&](const std::string& what, const std::string& with) {
      for (size_t at = text.find(what); at != std::string::npos;
           at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
      }
    };
    replace("PORT", std::to_string(server->port()));
    replace("HOST", server->host());
    return text;
  }

  // Full addresses, resource included: the tests compare senders with them exactly, and stanzas
  // sent to them go to that one session.
  std::string bobAddress() const { return "bob@" + server->host() + "/qmtr"; }
  std::string aliceAddress() const { return "alice@" + server->host() + "/qmtr"; }

  static std::unique_ptr<EjabberdServer> server;
};

std::unique_ptr<EjabberdServer> JabberPluginE2eTest::server;

// The fixed seed gives the same bytes on every run, so a failure can be repeated. All byte values
// can occur, zero and invalid UTF-8 included, which shows up any step that treats the file as
// text.
std::string randomBytes(size_t size) {
  std::mt19937 random(1234);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xff);
  }
  return bytes;
}

// A file that cannot be opened reads as an empty string, so callers check that it exists first.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The steps are chained so that neither side acts too early: the page logs in and says "ready",
// bob sends the text, the page compares and answers, bob closes, and his going ends the script.
TEST_F(JabberPluginE2eTest, ChatBothWaysWithTheTextExact) {
  // Bob waits for the page's "ready", sends the awkward text, and waits for
  // the page to answer it.
  auto bob = std::async(std::launch::async, [&]() -> std::string {
    XmppTestClient client;
    if (!client.logIn(server->port(), server->host(), "bob", "secret2")) {
      return "bob could not log in";
    }
    // Only after "ready" is alice's session known to be up; a message to her full address before
    // that would have no session to go to.
    if (!client.waitFor([&](const XmlElement& e) {
          return XmppTestClient::bodyFrom(e, aliceAddress()) == "ready";
        })) {
      return "no ready from the page";
    }
    // Told of bob directly, the page hears when he goes.
    client.send("<presence to='" + aliceAddress() + "'/>");
    // The text holds & and <, which would break the stanza if they were not escaped.
    client.send("<message to='" + aliceAddress() + "' type='chat'><body>" +
                jabber::escapeXml(kTricky) + "</body></message>");
    // Any body from alice is taken, not just the right one, so a wrong answer appears in the final
    // comparison instead of as a timeout.
    auto answer = client.waitFor([&](const XmlElement& e) {
      return XmppTestClient::bodyFrom(e, aliceAddress()).has_value();
    });
    // The page finishes on bob's "unavailable" presence, so he may close only once the answer is
    // here.
    client.close();
    return answer ? *XmppTestClient::bodyFrom(*answer, aliceAddress()) : "no answer";
  });

  PluginPage page;
  // In the raw string \" and \n stay as written and are decoded by JavaScript, which makes
  // `tricky` equal to kTricky. The two must be changed together.
  const std::string result = page.run(script(R"JS(
    var tricky = "say \"hi\" & it's <b>bold</b>\nline two\n中文 テスト 한국어";
    zodJabber.cbLogin = function (opId, type, code) {
      if (code !== 0) return finish('login answered ' + code);
      zodJabber.sendData('ready', 'bob');
    };
    var answered = false;
    zodJabber.onData = function (text) {
      var expected = 'bob@HOST/qmtr:' + tricky;
      if (text !== expected) return finish('got ' + JSON.stringify(text));
      zodJabber.sendData('back: ' + tricky, 'bob');
      answered = true;
    };
    // Bob closes once he has the answer.
    zodJabber.onPresence = function (from, state) {
      if (from === 'bob@HOST/qmtr' && state === 'unavailable') {
        finish(answered ? 'same, then bob went' : 'bob went before the message');
      }
    };
    zodJabber.onOffLine = function () { finish('offline'); };
    zodJabber.login('alice', 'secret1', 'HOST', 'PORT');
  )JS"));
  EXPECT_EQ(result, "same, then bob went");
  // get() waits for bob's thread and returns either the text he received or the step at which he
  // gave up.
  EXPECT_EQ(bob.get(), "back: " + kTricky);
}

// Only the code is checked: 0 is what the other tests take as a successful login, 1 is expected
// here. No second account is needed.
TEST_F(JabberPluginE2eTest, WrongPasswordAnswersLoginFailure) {
  PluginPage page;
  EXPECT_EQ(page.run(script(R"JS(
    zodJabber.cbLogin = function (opId, type, code) { finish('login ' + code); };
    zodJabber.login('alice', 'wrong', 'HOST', 'PORT');
  )JS")),
            "login 1");
}

TEST_F(JabberPluginE2eTest, AFileSentByThePageArrivesByteExact) {
  PluginPage page;
  // 307323 bytes is an odd number, so with any even block size the last block is a short one.
  const std::string content = randomBytes(300 * 1024 + 123);
  fs::create_directories(page.home() / "Documents" / "box");
  std::ofstream(page.home() / "Documents" / "box" / "photo.bin", std::ios::binary) << content;

  // Bob takes the offer and the bytestream and keeps the blocks.
  auto bob = std::async(std::launch::async, [&]() -> std::string {
    XmppTestClient client;
    if (!client.logIn(server->port(), server->host(), "bob", "secret2")) {
      return "bob could not log in";
    }
    // The page says when its session is up; the answer goes to that session.
    if (!client.waitFor([&](const XmlElement& e) {
          return XmppTestClient::bodyFrom(e, aliceAddress()) == "ready";
        })) {
      return "no ready from the page";
    }
    // The page's onData ignores the text; any message from bob makes it send the file.
    client.send("<message to='" + aliceAddress() + "'><body>go</body></message>");
    auto offer = client.waitFor([](const XmlElement& e) { return e.child("si") != nullptr; });
    if (!offer) {
      return "no offer";
    }
    // The predicate above has already made sure that "si" exists; "file" still needs its own
    // check.
    const XmlElement* file = offer->child("si")->child("file");
    if (file == nullptr || file->attribute("name") != "photo.bin" ||
        file->attribute("size") != std::to_string(content.size())) {
      return "a wrong offer";
    }
    // An iq answer is matched to its request by id, so the offer's id is copied and the answer
    // goes back to its sender.
    client.send("<iq type='result' id='" + offer->attribute("id") + "' to='" +
                offer->attribute("from") + "'/>");
    auto open = client.waitFor([](const XmlElement& e) { return e.child("open") != nullptr; });
    if (!open) {
      return "no open";
    }
    client.send("<iq type='result' id='" + open->attribute("id") + "' to='" +
                open->attribute("from") + "'/>");
    std::string received;
    // Blocks are joined in the order they arrive until "close" comes. One that does not decode
    // adds "?", so the comparison at the end fails instead of the thread.
    for (;;) {
      auto next = client.waitFor([](const XmlElement& e) {
        return e.child("data") != nullptr || e.child("close") != nullptr;
      });
      if (!next) {
        return "the stream ended early";
      }
      if (next->child("close") != nullptr) {
        break;
      }
      received += jabber::decodeBase64(next->child("data")->text).value_or("?");
    }
    client.close();
    return received;
  });

  EXPECT_EQ(page.run(script(R"JS(
    zodJabber.cbLogin = function (opId, type, code) {
      if (code !== 0) return finish('login answered ' + code);
      zodJabber.sendData('ready', 'bob');
    };
    zodJabber.onData = function (text) {
      zodJabber.sendFile('box://photo.bin', 'bob@HOST/qmtr');
    };
    zodJabber.cbSendFile = function (opId, type, code) { finish('sent ' + code); };
    zodJabber.login('alice', 'secret1', 'HOST', 'PORT');
  )JS")),
            "sent 0");
  const std::string received = bob.get();
  EXPECT_EQ(received.size(), content.size());
  // EXPECT_TRUE rather than EXPECT_EQ keeps 300 KB of binary data out of the log. The first 80
  // characters are enough to show a message such as "no offer" from bob's thread.
  EXPECT_TRUE(received == content) << received.substr(0, 80);
}

// Bob offers a file; the page's script decides what to do with it.
std::string offerFromBob(std::uint16_t port, const std::string& host, const std::string& alice,
                         const std::string& content, std::string* refusal) {
  // Returns "sent", "refused" or the step that failed, for the test to compare on its own thread.
  // `refusal` may be null and is written only when the offer is refused.
  XmppTestClient client;
  if (!client.logIn(port, host, "bob", "secret2")) {
    return "bob could not log in";
  }
  if (!client.waitFor(
          [&](const XmlElement& e) { return XmppTestClient::bodyFrom(e, alice) == "ready"; })) {
    return "no ready";
  }
  // The name carries a "../" on purpose; the tests expect the page to be given just "notes 中.txt".
  client.send("<iq type='set' id='offer1' to='" + alice +
              "'><si xmlns='http://jabber.org/protocol/si' id='bobsid' mime-type='text/plain' "
              "profile='http://jabber.org/protocol/si/profile/file-transfer'><file "
              "xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='../notes "
              "中.txt' size='" +
              std::to_string(content.size()) + "'/></si></iq>");
  // Matched by id alone, so that a refusal is caught here as well as an acceptance.
  auto answer = client.waitFor(
      [](const XmlElement& e) { return e.name == "iq" && e.attribute("id") == "offer1"; });
  if (!answer) {
    return "no answer to the offer";
  }
  if (answer->attribute("type") != "result") {
    if (refusal != nullptr) {
      const XmlElement* error = answer->child("error");
      *refusal = error != nullptr ? error->attribute("code") : "no error element";
    }
    client.close();
    return "refused";
  }
  // The sid repeats the id of the accepted offer, which ties the stream to that file.
  client.send("<iq type='set' id='open1' to='" + alice +
              "'><open xmlns='http://jabber.org/protocol/ibb' sid='bobsid' block-size='4096' "
              "stanza='iq'/></iq>");
  if (!client.waitFor([](const XmlElement& e) { return e.attribute("id") == "open1"; })) {
    return "no answer to the open";
  }
  int seq = 0;
  // 3000 bytes make 4000 base64 characters without padding, as 3000 is a multiple of 3. For 204807
  // bytes that is 68 full blocks and one of 807, numbered 0 to 68. Empty content sends no block at
  // all.
  for (size_t at = 0; at < content.size(); at += 3000) {
    client.send("<iq type='set' id='d" + std::to_string(seq) + "' to='" + alice +
                "'><data xmlns='http://jabber.org/protocol/ibb' sid='bobsid' seq='" +
                std::to_string(seq) + "'>" + jabber::encodeBase64(content.substr(at, 3000)) +
                "</data></iq>");
    ++seq;
  }
  client.send("<iq type='set' id='close1' to='" + alice +
              "'><close xmlns='http://jabber.org/protocol/ibb' sid='bobsid'/></iq>");
  // Waits for the answer to the close before logging off. The outcome is not looked at: "sent"
  // means only that everything went out, and the page's cbReceiveFile tells whether it arrived.
  client.waitFor([](const XmlElement& e) { return e.attribute("id") == "close1"; });
  client.close();
  return "sent";
}

TEST_F(JabberPluginE2eTest, AnAcceptedOfferArrivesByteExactInTheDocuments) {
  const std::string content = randomBytes(200 * 1024 + 7);
  // The thread uses `content` by reference. That holds because `bob` is declared later and so
  // destroyed first, and the destructor of a future from std::async waits for its thread.
  auto bob = std::async(std::launch::async, [&] {
    return offerFromBob(server->port(), server->host(), aliceAddress(), content, nullptr);
  });
  PluginPage page;
  EXPECT_EQ(page.run(script(R"JS(
    zodJabber.cbLogin = function (opId, type, code) {
      if (code !== 0) return finish('login answered ' + code);
      zodJabber.sendData('ready', 'bob');
    };
    var offered = '';
    zodJabber.onFile = function (from, name, size) {
      offered = from + ' ' + name + ' ' + size;
      zodJabber.receiveFile('box://inbox/' + name);
    };
    zodJabber.cbReceiveFile = function (opId, type, code) { finish(offered + ' -> ' + code); };
    zodJabber.login('alice', 'secret1', 'HOST', 'PORT');
  )JS")),
            "bob notes 中.txt " + std::to_string(content.size()) + " -> 0");
  EXPECT_EQ(bob.get(), "sent");
  // The file must be inside inbox, not one level up where "../" would lead. The test does not
  // create inbox itself.
  const fs::path saved = page.home() / "Documents" / "box" / "inbox" / "notes 中.txt";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_TRUE(readFile(saved) == content);
}

TEST_F(JabberPluginE2eTest, ARefusedOfferTellsTheSender403) {
  // Written by bob's thread, so it may be read only after bob.get() has returned.
  std::string refusal;
  auto bob = std::async(std::launch::async, [&] {
    return offerFromBob(server->port(), server->host(), aliceAddress(), "abc", &refusal);
  });
  PluginPage page;
  // The script finishes a second after refusing, which leaves time for the refusal to reach bob
  // while the page is still there.
  EXPECT_EQ(page.run(script(R"JS(
    zodJabber.cbLogin = function (opId, type, code) {
      if (code !== 0) return finish('login answered ' + code);
      zodJabber.sendData('ready', 'bob');
    };
    zodJabber.onFile = function (from, name, size) {
      zodJabber.refuseAcceptFile();
      var text = 'offered ' + from + ' ' + name + ' ' + size;
      setTimeout(function () { finish(text); }, 1000);
    };
    zodJabber.login('alice', 'secret1', 'HOST', 'PORT');
  )JS")),
            "offered bob notes 中.txt 3");
  EXPECT_EQ(bob.get(), "refused");
  EXPECT_EQ(refusal, "403");
}

}  // namespace
}  // namespace corvane::e2e
