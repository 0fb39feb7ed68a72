/*
 * Turns the raw bytes of an XML stream into events by driving an expat parser. feed() passes
 * blocks in, expat calls the static handlers with the reader as user data, and these build the
 * current stanza on the open_ stack. An element that closes moves into its parent, or into
 * pending_ if it was outermost, and feed() returns what has gathered there. A fault sets broken_,
 * which lasts until reset().
 */
#include "plugins/jabber/StanzaReader.h"

namespace corvane::jabber {

const std::string& XmlElement::attribute(std::string_view key) const {
  // The result is a reference, so an absent key needs a string that outlives the call. An
  // attribute written as "" gives the same answer; hasAttribute() tells the two apart.
  static const std::string empty;
  for (const auto& [k, v] : attributes) {
    if (k == key) {
      return v;
    }
  }
  return empty;
}

bool XmlElement::hasAttribute(std::string_view key) const {
  for (const auto& entry : attributes) {
    if (entry.first == key) {
      return true;
    }
  }
  return false;
}

const XmlElement* XmlElement::child(std::string_view childName) const {
  for (const XmlElement& c : children) {
    if (c.name == childName) {
      // Points into this element's children, so it holds only while that vector is unchanged.
      return &c;
    }
  }
  return nullptr;
}

StanzaReader::StanzaReader() {
  reset();
}

StanzaReader::~StanzaReader() = default;

void StanzaReader::reset() {
  // Names stay as written ("stream:stream"): the stream's elements are
  // few and fixed, and the namespaces are checked as attributes where they
  // matter.
  parser_.reset(XML_ParserCreate("UTF-8"));
  // The parser keeps this raw pointer, so the reader must stay at one address.
  XML_SetUserData(parser_.get(), this);
  XML_SetElementHandler(parser_.get(), &StanzaReader::startElement, &StanzaReader::endElement);
  XML_SetCharacterDataHandler(parser_.get(), &StanzaReader::characters);
  // XMPP streams carry no document type; one is refused before it could
  // declare entities.
  XML_SetStartDoctypeDeclHandler(parser_.get(), &StanzaReader::doctype);
  open_.clear();
  rootOpen_ = false;
  broken_ = false;
  fed_ = 0;
  stanzaStart_ = 0;
  pending_.clear();
}

StanzaReader::Result StanzaReader::feed(std::string_view bytes) {
  Result result;
  if (broken_) {
    result.wellFormed = false;
    return result;
  }
  // Fed in slices so that a stanza's size is checked as it grows, not
  // only after a huge block was parsed.
  constexpr std::size_t kSlice = 64 * 1024;
  // A call with 200,000 bytes runs as three slices of 65,536 and one of 3,392. Both fed_ and
  // stanzaStart_ count from the first byte given to this parser, which makes their difference the
  // size of the open stanza so far.
  while (!bytes.empty() && !broken_) {
    const std::string_view slice = bytes.substr(0, kSlice);
    bytes.remove_prefix(slice.size());
    if (XML_Parse(parser_.get(), slice.data(), static_cast<int>(slice.size()), XML_FALSE) !=
        XML_STATUS_OK) {
      broken_ = true;
    }
    fed_ += slice.size();
    if (!open_.empty() && fed_ - stanzaStart_ > kMaxStanzaBytes) {
      broken_ = true;
    }
  }
  result.events = std::move(pending_);
  // A moved-from vector has no promised content, so it is emptied before the next call adds to it.
  pending_.clear();
  result.wellFormed = !broken_;
  return result;
}

void StanzaReader::fail() {
  broken_ = true;
  XML_StopParser(parser_.get(), XML_FALSE);
}

void XMLCALL StanzaReader::startElement(void* self, const XML_Char* name,
                                        const XML_Char** attributes) {
  auto* reader = static_cast<StanzaReader*>(self);
  XmlElement element;
  element.name = name;
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    element.attributes.emplace_back(a[0], a[1]);
  }
  // The root is reported at once and never enters open_, because it stays open as long as the
  // stream does. An empty open_ therefore means "between stanzas".
  if (!reader->rootOpen_) {
    reader->rootOpen_ = true;
    reader->pending_.push_back({StreamEvent::Kind::Open, std::move(element)});
    return;
  }
  // The stanza itself counts as level one: 32 nested elements pass and the 33rd fails.
  if (reader->open_.size() >= static_cast<std::size_t>(kMaxDepth)) {
    reader->fail();
    return;
  }
  if (reader->open_.empty()) {
    reader->stanzaStart_ = static_cast<std::size_t>(XML_GetCurrentByteIndex(reader->parser_.get()));
  }
  reader->open_.push_back(std::move(element));
}

void XMLCALL StanzaReader::endElement(void* self, const XML_Char*) {
  auto* reader = static_cast<StanzaReader*>(self);
  if (reader->open_.empty()) {
    // The root itself closed: the stream is over.
    reader->rootOpen_ = false;
    reader->pending_.push_back({StreamEvent::Kind::Close, {}});
    return;
  }
  XmlElement done = std::move(reader->open_.back());
  reader->open_.pop_back();
  // A stanza that begins and ends within one slice is no longer open when feed() checks, so its
  // size is tested here too, measured up to the start of its end tag.
  if (reader->open_.empty() &&
      static_cast<std::size_t>(XML_GetCurrentByteIndex(reader->parser_.get())) -
              reader->stanzaStart_ >
          kMaxStanzaBytes) {
    reader->fail();
    return;
  }
  if (reader->open_.empty()) {
    reader->pending_.push_back({StreamEvent::Kind::Stanza, std::move(done)});
  } else {
    reader->open_.back().children.push_back(std::move(done));
  }
}

void XMLCALL StanzaReader::characters(void* self, const XML_Char* text, int length) {
  auto* reader = static_cast<StanzaReader*>(self);
  // White space between stanzas belongs to no stanza.
  if (!reader->open_.empty()) {
    // Appending matters because expat may deliver "a&amp;b" in several pieces. Text on both sides
    // of a child is joined as well: <a>x<b/>y</a> gives "xy" for a.
    reader->open_.back().text.append(text, static_cast<std::size_t>(length));
  }
}

void XMLCALL StanzaReader::doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                   int) {
  static_cast<StanzaReader*>(self)->fail();
}

}  // namespace corvane::jabber
