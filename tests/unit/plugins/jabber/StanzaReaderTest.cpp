// The streaming reader: stanzas arrive whole however the stream is cut.
#include "plugins/jabber/StanzaReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::jabber {
namespace {

// The header leaves the stream element open, as on a live connection, so a test can append any
// stanzas and decide for itself whether the stream ends.
const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1d' from='d'>";
// The body holds named entities, a numeric reference, raw UTF-8 and a newline. A cut can therefore
// fall inside an entity or between the bytes of one character. &#x4E2D; is 中, so the decoded text
// runs on as 中文.
const std::string kMessage =
    "<message from='a@d/qmtr' to='b@d/qmtr' type='chat'><body>x &lt;&amp;&quot; "
    "&#x4E2D;文\nline</body></message>";
const std::string kIq = "<iq type='result' id='2'/>";

// Feeds `parts` one by one and collects every event.
std::vector<StreamEvent> readAll(StanzaReader& reader, const std::vector<std::string>& parts,
                                 bool* wellFormed = nullptr) {
  std::vector<StreamEvent> all;
  bool ok = true;
  for (const std::string& part : parts) {
    StanzaReader::Result result = reader.feed(part);
    // One failed part keeps `ok` false for good, though the later parts are still fed.
    ok = ok && result.wellFormed;
    for (StreamEvent& e : result.events) {
      all.push_back(std::move(e));
    }
  }
  if (wellFormed != nullptr) {
    *wellFormed = ok;
  }
  return all;
}

void expectHeaderMessageIq(const std::vector<StreamEvent>& events) {
  // ASSERT_* returns from this helper alone, not from the calling test. The size check has to come
  // first because the lines below index up to events[2].
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, StreamEvent::Kind::Open);
  EXPECT_EQ(events[0].element.attribute("id"), "s1d");
  ASSERT_EQ(events[1].kind, StreamEvent::Kind::Stanza);
  EXPECT_EQ(events[1].element.name, "message");
  EXPECT_EQ(events[1].element.attribute("from"), "a@d/qmtr");
  ASSERT_NE(events[1].element.child("body"), nullptr);
  // One text, entities and all, however the parser cut it.
  EXPECT_EQ(events[1].element.child("body")->text, "x <&\" 中文\nline");
  ASSERT_EQ(events[2].kind, StreamEvent::Kind::Stanza);
  EXPECT_EQ(events[2].element.name, "iq");
  EXPECT_EQ(events[2].element.attribute("id"), "2");
}

TEST(StanzaReaderTest, EveryCutOfTheStreamGivesTheSameWholeStanzas) {
  // The newline between the two stanzas must not produce an event of its own: the helper still
  // expects exactly three.
  const std::string stream = kHeader + kMessage + "\n" + kIq;
  // Running from 1 to size() - 1 keeps both parts non-empty. Each cut gets a fresh reader, since a
  // reader carries its parse state from one feed to the next.
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    StanzaReader reader;
    SCOPED_TRACE("cut at " + std::to_string(cut));
    expectHeaderMessageIq(readAll(reader, {stream.substr(0, cut), stream.substr(cut)}));
  }
}

TEST(StanzaReaderTest, OneByteAtATimeAndAllAtOnce) {
  const std::string stream = kHeader + kMessage + kIq;
  std::vector<std::string> bytes;
  for (char c : stream) {
    bytes.emplace_back(1, c);
  }
  StanzaReader byByte;
  expectHeaderMessageIq(readAll(byByte, bytes));
  StanzaReader whole;
  expectHeaderMessageIq(readAll(whole, {stream}));
}

TEST(StanzaReaderTest, NestedChildrenAndTheStreamsEnd) {
  StanzaReader reader;
  const auto events = readAll(
      reader, {kHeader,
               "<iq type='set' id='9' from='b@d/qmtr'><si xmlns='http://jabber.org/protocol/si' "
               "id='7' profile='p'><file name='a.txt' size='12'/></si></iq></stream:stream>"});
  // Open, the iq and Close make three. The si and file elements add no events, because they belong
  // to the iq's tree.
  ASSERT_EQ(events.size(), 3u);
  const XmlElement* si = events[1].element.child("si");
  ASSERT_NE(si, nullptr);
  // The namespace declaration stays readable as a plain attribute, so code can tell the payload by
  // its xmlns.
  EXPECT_EQ(si->attribute("xmlns"), "http://jabber.org/protocol/si");
  ASSERT_NE(si->child("file"), nullptr);
  EXPECT_EQ(si->child("file")->attribute("size"), "12");
  EXPECT_EQ(events[2].kind, StreamEvent::Kind::Close);
}

TEST(StanzaReaderTest, BrokenStreamsStopTheReader) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Most cases put kHeader + kIq before the fault, which yields two events, Open and the iq. The
  // NUL is built with std::string(1, '\0') because appending a "\0" literal would add nothing.
  const std::vector<Case> cases = {
      {"a lone NUL byte", kHeader + kIq + std::string(1, '\0')},
      {"mismatched tags", kHeader + kIq + "<iq></message>"},
      {"a document type", "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a 'b'>]>" + kHeader + kIq},
      {"a stanza beyond the size limit", kHeader + kIq + "<message><body>" +
                                             std::string(StanzaReader::kMaxStanzaBytes + 10, 'a') +
                                             "</body></message>"},
      {"nesting beyond the depth limit", kHeader + kIq +
                                             [] {
                                               std::string deep;
                                               // Opening kMaxDepth + 2 elements without closing one
                                               // passes the limit by nesting alone, with no
                                               // mismatched tag to blame.
                                               for (int i = 0; i < StanzaReader::kMaxDepth + 2;
                                                    ++i) {
                                                 deep += "<a>";
                                               }
                                               return deep;
                                             }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StanzaReader reader;
    bool wellFormed = true;
    const auto events = readAll(reader, {c.bytes}, &wellFormed);
    EXPECT_FALSE(wellFormed);
    // What came whole before the fault still counts, except behind a
    // document type, which is refused before anything.
    const bool doctype = std::string(c.what) == "a document type";
    EXPECT_EQ(events.size(), doctype ? 0u : 2u);
    // Nothing is read afterwards.
    EXPECT_FALSE(reader.feed(kIq).wellFormed);
    // A failed reader refuses even a good stanza until reset(). After that the same object must
    // take a new header and iq as a fresh one would, giving two events.
    reader.reset();
    EXPECT_EQ(readAll(reader, {kHeader + kIq}).size(), 2u);
  }
}

}  // namespace
}  // namespace corvane::jabber
