#pragma once

#include <expat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::jabber {

// One element of the stream as read: its name as written (prefix and all),
// its attributes in document order, its child elements and all the
// character data directly inside it, joined into one text.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  std::string text;

  // The attribute's value; empty when the element has none of that name.
  const std::string& attribute(std::string_view key) const;
  bool hasAttribute(std::string_view key) const;
  // The first child of that name; null when there is none.
  const XmlElement* child(std::string_view childName) const;
};

// What the reader found in the bytes fed to it, in stream order.
struct StreamEvent {
  enum class Kind {
    Open,    // the stream's root opened; `element` holds its attributes
    Stanza,  // a whole child of the root
    Close,   // the root closed
  };
  Kind kind;
  XmlElement element;
};

// Reads an XMPP stream as it arrives, in blocks cut anywhere, and hands on
// each child of the stream root once it is complete. Character data split
// by the parser (around entities, across reads) is joined, so a message
// body is always one text.
class StanzaReader {
 public:
  // The most bytes one stanza may take before the stream counts as broken:
  // a peer must not make the engine hold an endless element.
  static constexpr std::size_t kMaxStanzaBytes = 1024 * 1024;
  static constexpr int kMaxDepth = 32;

  StanzaReader();
  ~StanzaReader();
  StanzaReader(const StanzaReader&) = delete;
  StanzaReader& operator=(const StanzaReader&) = delete;

  struct Result {
    std::vector<StreamEvent> events;
    // False once the stream broke the rules (not well-formed, a document
    // type declaration, a stanza too large or too deep); the events found
    // before the fault are still given, and nothing is read afterwards.
    bool wellFormed = true;
  };
  // Reads the next bytes of the stream.
  Result feed(std::string_view bytes);
  // Starts over for a new stream.
  void reset();

 private:
  static void XMLCALL startElement(void* self, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL endElement(void* self, const XML_Char* name);
  static void XMLCALL characters(void* self, const XML_Char* text, int length);
  static void XMLCALL doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);
  void fail();

  struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
  };
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser_;
  // The open elements of the current stanza, outermost first.
  std::vector<XmlElement> open_;
  bool rootOpen_ = false;
  bool broken_ = false;
  // Bytes fed before the current call, and where the open stanza began.
  std::size_t fed_ = 0;
  std::size_t stanzaStart_ = 0;
  std::vector<StreamEvent> pending_;
};

}  // namespace corvane::jabber
