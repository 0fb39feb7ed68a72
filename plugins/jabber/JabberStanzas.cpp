/*
 * Builds the XML text of what the client sends, by joining fixed pieces with the caller's values.
 * Nothing is stored: ids, sequence numbers and addresses come from the caller, who must match
 * answers to them. Texts pass through escapeXml, often by way of q, which also adds the quotes;
 * the Base64 of a data block goes in as it is. A file transfer uses the builders in the order
 * offer, open, data, close, with one sid throughout.
 */
#include "plugins/jabber/JabberStanzas.h"

#include "plugins/jabber/JabberText.h"

namespace corvane::jabber::stanza {
namespace {

constexpr const char* kSi = "http://jabber.org/protocol/si";
constexpr const char* kFileProfile = "http://jabber.org/protocol/si/profile/file-transfer";
constexpr const char* kFeatureNeg = "http://jabber.org/protocol/feature-neg";
constexpr const char* kIbb = "http://jabber.org/protocol/ibb";

// Escaping covers the double quote, so a value cannot end its attribute early: a"b becomes
// "a&quot;b" with the quotes added here.
std::string q(const std::string& text) {
  return "\"" + escapeXml(text) + "\"";
}

std::string q(int number) {
  return "\"" + std::to_string(number) + "\"";
}

}  // namespace

// The stream element stays open: the stanzas that follow are its children, and kStreamEnd closes
// it.
std::string streamHeader(const std::string& host) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <stream:stream to=" + q(host) +
         " xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\">";
}

std::string authFieldsRequest(int id, const std::string& name) {
  return "<iq type=\"get\" id=" + q(id) + "><query xmlns=\"jabber:iq:auth\"><username>" +
         escapeXml(name) + "</username></query></iq>";
}

std::string auth(int id, const std::string& name, const std::string& digest) {
  return "<iq type=\"set\" id=" + q(id) + "><query xmlns=\"jabber:iq:auth\"><digest>" +
         escapeXml(digest) + "</digest><username>" + escapeXml(name) + "</username><resource>" +
         kResource + "</resource></query></iq>";
}

// Number 1 gives the id m_1, which cannot be mistaken for the bare numbers this client uses as iq
// ids.
std::string message(const std::string& to, int messageNumber, const std::string& body) {
  return "<message to=" + q(to) + " id=\"m_" + std::to_string(messageNumber) + "\"><body>" +
         escapeXml(body) + "</body><x xmlns=\"jabber:x:event\"><composing/></x></message>";
}

std::string fileOffer(int id, const std::string& to, const std::string& sid,
                      const std::string& fileName, std::int64_t size) {
  return "<iq type=\"set\" id=" + q(id) + " to=" + q(to) + "><si xmlns=\"" + kSi +
         "\" id=" + q(sid) + " mime-type=\"text/plain\" profile=\"" + kFileProfile +
         "\"><file xmlns=\"" + kFileProfile + "\" name=" + q(fileName) + " size=\"" +
         std::to_string(size) + "\"/><feature xmlns=\"" + kFeatureNeg +
         "\"><x xmlns=\"jabber:x:data\" type=\"form\"><field var=\"stream-method\" "
         "type=\"list-single\"><option><value>http://jabber.org/protocol/bytestreams</value>"
         "</option><option><value>" +
         kIbb + "</value></option></field></x></feature></si></iq>";
}

// The id must be the one the offer came with, since the peer pairs the answer with it; the form
// names in-band bytestreams as the chosen method.
std::string offerAccept(const std::string& id, const std::string& to, const std::string& from) {
  return "<iq id=" + q(id) + " to=" + q(to) + " from=" + q(from) + " type=\"result\"><si xmlns=\"" +
         kSi + "\"><feature xmlns=\"" + kFeatureNeg +
         "\"><x xmlns=\"jabber:x:data\" type=\"submit\"><field var=\"stream-method\"><value>" +
         kIbb + "</value></field></x></feature></si></iq>";
}

// Carries the offer's own id too, but as an iq of type error.
std::string offerRefuse(const std::string& id, const std::string& to, const std::string& from) {
  return "<iq id=" + q(id) + " to=" + q(to) + " from=" + q(from) +
         " type=\"error\"><error code=\"403\" type=\"AUTH\"><forbidden "
         "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>";
}

std::string bytestreamOpen(const std::string& from, int id, const std::string& to,
                           const std::string& sid) {
  return "<iq from=" + q(from) + " id=" + q(id) + " to=" + q(to) + " type=\"set\"><open xmlns=\"" +
         kIbb + "\" block-size=\"4096\" sid=" + q(sid) + " stanza=\"iq\"/></iq>";
}

// The block needs no escaping: Base64 letters, digits, +, / and = mean nothing special in XML
// text. The 16-bit seq follows 65535 with 0.
std::string bytestreamData(const std::string& from, int id, const std::string& to,
                           std::uint16_t seq, const std::string& sid, const std::string& base64) {
  return "<iq from=" + q(from) + " id=" + q(id) + " to=" + q(to) + " type=\"set\"><data xmlns=\"" +
         kIbb + "\" seq=\"" + std::to_string(seq) + "\" sid=" + q(sid) + ">" + base64 +
         "</data></iq>";
}

std::string bytestreamClose(const std::string& from, int id, const std::string& to,
                            const std::string& sid) {
  return "<iq from=" + q(from) + " id=" + q(id) + " to=" + q(to) + " type=\"set\"><close xmlns=\"" +
         kIbb + "\" sid=" + q(sid) + "/></iq>";
}

// An empty address leaves its attribute out instead of writing an empty one; the ping answer
// passes no from, and its to is empty when the ping named no sender.
std::string emptyResult(const std::string& from, const std::string& id, const std::string& to) {
  std::string out = "<iq";
  if (!from.empty()) {
    out += " from=" + q(from);
  }
  out += " id=" + q(id);
  if (!to.empty()) {
    out += " to=" + q(to);
  }
  return out + " type=\"result\"/>";
}

}  // namespace corvane::jabber::stanza
