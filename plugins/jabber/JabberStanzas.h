#pragma once

#include <cstdint>
#include <string>

namespace corvane::jabber {

// The stanzas the client sends, each a fixed template. Every value put in
// is escaped for XML here; callers pass plain text.
namespace stanza {

inline constexpr const char* kResource = "qmtr";
inline constexpr const char* kStreamEnd = "</stream:stream>";
inline constexpr const char* kPresence = "<presence/>";

std::string streamHeader(const std::string& host);
std::string authFieldsRequest(int id, const std::string& name);
std::string auth(int id, const std::string& name, const std::string& digest);
std::string message(const std::string& to, int messageNumber, const std::string& body);
std::string fileOffer(int id, const std::string& to, const std::string& sid,
                      const std::string& fileName, std::int64_t size);
std::string offerAccept(const std::string& id, const std::string& to, const std::string& from);
std::string offerRefuse(const std::string& id, const std::string& to, const std::string& from);
std::string bytestreamOpen(const std::string& from, int id, const std::string& to,
                           const std::string& sid);
std::string bytestreamData(const std::string& from, int id, const std::string& to,
                           std::uint16_t seq, const std::string& sid, const std::string& base64);
std::string bytestreamClose(const std::string& from, int id, const std::string& to,
                            const std::string& sid);
// The empty result that answers an iq set or get of `id`.
std::string emptyResult(const std::string& from, const std::string& id, const std::string& to);

}  // namespace stanza
}  // namespace corvane::jabber
