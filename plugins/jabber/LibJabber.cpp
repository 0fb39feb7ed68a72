/*
 * Runs the client side of one XMPP session over a TCP connection, with at most one file transfer
 * at a time. Bytes from the socket go through received into the stanza reader, and its events go
 * to handle, which passes iq stanzas to handleIq and from there to handleIqSet. Two status fields
 * decide what counts: jabberStatus_ steps from the stream header through the digest to logged in,
 * and jabberFTStatus_ follows the transfer in either direction. Apart from login, requests from
 * outside check them before they act. Outcomes go to delegate_ when one is set.
 */
#include "plugins/jabber/LibJabber.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "plugins/jabber/JabberStanzas.h"
#include "plugins/jabber/JabberText.h"

namespace corvane::jabber {
namespace {

constexpr const char* kFileProfile = "http://jabber.org/protocol/si/profile/file-transfer";

// A decimal size of a file offer; absent unless it is 1 to 2^31 - 1, the
// sizes the transfer counts in.
std::optional<std::int64_t> offeredSize(const std::string& text) {
  // 2147483647 has ten digits, so a longer text is refused before the sum starts; ten digits fit
  // easily in 64 bits, and the range test below settles the rest.
  if (text.empty() || text.size() > 10) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

int nextTransferId() {
  static int counter = 0;
  // Counts on across logins, starting at 1, so a stream id does not come back in a later session
  // of the same process.
  return ++counter;
}

LibJabber::LibJabber() = default;

LibJabber::~LibJabber() = default;

std::string LibJabber::addressOf(const std::string& name) const {
  return name + "@" + domain_ + "/" + stanza::kResource;
}

std::string LibJabber::ownAddress() const {
  return addressOf(name_);
}

bool LibJabber::isCurrentId(const XmlElement& iq) const {
  return iq.attribute("id") == std::to_string(iqCounter_);
}

bool LibJabber::login(platform::Sockets& sockets, const std::string& name,
                      const std::string& password, const std::string& host, std::uint16_t port,
                      const std::string& domain) {
  // The earlier session goes first, without a word to anyone.
  connection_.reset();
  if (receiveStream_.is_open()) {
    receiveStream_.close();
  }
  jabberStatus_ = kNoSession;
  jabberFTStatus_ = kIdle;
  fileSend_ = {};
  fileReceive_ = {};
  reader_.reset();

  name_ = name;
  password_ = password;
  // With no domain given the host serves for both: user bob on host d becomes bob@d/qmtr.
  domain_ = domain.empty() ? host : domain;
  nKey_.clear();
  // Tested after the reset above, so a refused login still ends the earlier session.
  if (host.empty() || port == 0) {
    return false;
  }
  platform::TcpEvents events;
  events.onConnected = [] {};
  events.onData = [this](std::string_view bytes) { received(bytes); };
  events.onClosed = [this](const std::string&) { connectionClosed(); };
  connection_ = sockets.connectTcp(host, port, std::nullopt, std::move(events));
  if (!connection_) {
    return false;
  }
  iqCounter_ = 0;
  messageCounter_ = 0;
  send(stanza::streamHeader(host));
  jabberStatus_ = kHeaderSent;
  return true;
}

void LibJabber::send(const std::string& bytes) {
  if (connection_) {
    connection_->send(bytes);
  }
}

void LibJabber::sendData(const std::string& text, const std::string& user) {
  if (jabberStatus_ != kLoggedIn) {
    return;
  }
  // Sent to the bare address, without the resource that addressOf adds. Text given before the
  // login is complete is dropped above without a report.
  send(stanza::message(user + "@" + domain_, ++messageCounter_, text));
}

bool LibJabber::sendFile(const std::string& path, const std::string& destination) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // An empty file is refused, like one over 2147483647 bytes. A finished receipt also blocks
  // sending for as long as its status stays kReceiveComplete, since only kIdle is accepted here.
  if (ec || size == 0 ||
      size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()) ||
      jabberStatus_ != kLoggedIn || jabberFTStatus_ != kIdle || destination.empty()) {
    return false;
  }
  fileSend_.filename = std::filesystem::path(path).filename().string();
  fileSend_.filepath = path;
  fileSend_.filesize = static_cast<std::int64_t>(size);
  fileSend_.dest = destination;
  fileSend_.sid = std::to_string(nextTransferId());
  send(stanza::fileOffer(nextId(), destination, fileSend_.sid, fileSend_.filename,
                         fileSend_.filesize));
  jabberFTStatus_ = kOfferSent;
  return true;
}

bool LibJabber::receiveFile(const std::string& savePath) {
  if (jabberFTStatus_ != kOfferReceived) {
    return false;
  }
  std::error_code ec;
  // An older file at this path goes at once; the new one is created with the first data block.
  std::filesystem::remove(savePath, ec);
  fileReceive_.savePath = savePath;
  send(stanza::offerAccept(fileReceive_.id, fileReceive_.fromAddress, ownAddress()));
  jabberFTStatus_ = kOfferAccepted;
  return true;
}

void LibJabber::refuseAcceptFile() {
  if (jabberFTStatus_ != kOfferReceived) {
    return;
  }
  send(stanza::offerRefuse(fileReceive_.id, fileReceive_.fromAddress, ownAddress()));
  fileReceive_ = {};
  jabberFTStatus_ = kIdle;
}

void LibJabber::close() {
  if (jabberStatus_ == kNoSession) {
    return;
  }
  send(stanza::kStreamEnd);
  // The connection object is kept: its onClosed callback leads to connectionClosed, which then
  // reports jabberOffLine.
  endSession();
}

void LibJabber::endSession() {
  // A transfer cut short says so; a half-written file is not left behind
  // as if it were whole.
  if (jabberFTStatus_ >= kOfferSent && jabberFTStatus_ <= kSending) {
    fileSend_ = {};
    jabberFTStatus_ = kIdle;
    if (delegate_ != nullptr) {
      delegate_->jabberSendFile(false);
    }
  } else if (jabberFTStatus_ >= kOfferAccepted && jabberFTStatus_ <= kReceiving) {
    failReceive();
  }
  if (receiveStream_.is_open()) {
    receiveStream_.close();
  }
  jabberStatus_ = kNoSession;
  jabberFTStatus_ = kIdle;
  fileReceive_ = {};
}

void LibJabber::connectionClosed() {
  // The connection is done with; it may go now (this runs inside its own
  // callback, which the platform allows).
  connection_.reset();
  endSession();
  if (delegate_ != nullptr) {
    delegate_->jabberOffLine();
  }
}

void LibJabber::received(std::string_view bytes) {
  StanzaReader::Result result = reader_.feed(bytes);
  for (const StreamEvent& event : result.events) {
    // An earlier event in the same batch may have dropped the connection, for instance a refused
    // login; the rest then belongs to no session.
    if (!connection_) {
      return;
    }
    handle(event);
  }
  if (!result.wellFormed && connection_) {
    // Nothing after a broken stream can be trusted: the session ends as
    // if the server had dropped it.
    connectionClosed();
  }
}

void LibJabber::handle(const StreamEvent& event) {
  switch (event.kind) {
    case StreamEvent::Kind::Open:
      if (jabberStatus_ == kHeaderSent) {
        nKey_ = event.element.attribute("id");
        jabberStatus_ = kStreamOpen;
        send(stanza::authFieldsRequest(nextId(), name_));
        jabberStatus_ = kFieldsRequested;
      }
      return;
    case StreamEvent::Kind::Close:
      // The server ended the stream; the connection's end follows.
      if (jabberStatus_ != kNoSession) {
        send(stanza::kStreamEnd);
      }
      endSession();
      return;
    case StreamEvent::Kind::Stanza:
      break;
  }
  const XmlElement& stanza = event.element;
  if (stanza.name == "iq") {
    handleIq(stanza);
  } else if (stanza.name == "presence" && jabberStatus_ == kLoggedIn) {
    // Only plain availability of someone else: the server's echo of our
    // own presence and subscription requests say nothing about a peer.
    const std::string& from = stanza.attribute("from");
    const std::string& type = stanza.attribute("type");
    // The comparison covers the resource too, so the same account signed in under another resource
    // is still reported. An empty type means available.
    if (!from.empty() && from != ownAddress() && (type.empty() || type == "unavailable") &&
        delegate_ != nullptr) {
      delegate_->jabberPresence(from, type.empty());
    }
  } else if (stanza.name == "message" && jabberStatus_ == kLoggedIn) {
    const XmlElement* body = stanza.child("body");
    if (stanza.attribute("type") != "error" && body != nullptr && !body->text.empty() &&
        delegate_ != nullptr) {
      delegate_->jabberData(stanza.attribute("from"), body->text);
    }
  }
}

void LibJabber::handleIq(const XmlElement& iq) {
  const std::string& type = iq.attribute("type");
  const bool current = isCurrentId(iq);
  switch (jabberStatus_) {
    case kFieldsRequested:
      if (current && type == "result") {
        jabberStatus_ = kFieldsReceived;
        // The server can repeat this sum from the stream id it issued; the password itself is not
        // sent.
        const std::string digest = loginDigest(nKey_, password_);
        send(stanza::auth(nextId(), name_, digest));
        jabberStatus_ = kDigestSent;
      } else if (current && type == "error") {
        connection_.reset();
        endSession();
        if (delegate_ != nullptr) {
          delegate_->jabberLogin(false);
        }
      }
      return;
    case kDigestSent:
      // Only the answer to the digest itself counts, and only a plain
      // result: an error, or any other id, is no log-in.
      if (current && type == "result" && iq.child("error") == nullptr) {
        jabberStatus_ = kLoggedIn;
        send(stanza::kPresence);
        if (delegate_ != nullptr) {
          delegate_->jabberLogin(true);
        }
      } else if (current) {
        // Any other iq with this id, such as an error or a result carrying an error child, ends
        // the attempt. The listener is told last, after the state is reset.
        connection_.reset();
        endSession();
        if (delegate_ != nullptr) {
          delegate_->jabberLogin(false);
        }
      }
      return;
    case kLoggedIn:
      break;
    default:
      return;
  }
  if (type == "result" && current) {
    // The answers drive the sender: the first result takes the offer and brings the open, the
    // second accepts the stream and releases the data.
    if (jabberFTStatus_ == kOfferSent) {
      send(stanza::bytestreamOpen(ownAddress(), nextId(), fileSend_.dest, fileSend_.sid));
      jabberFTStatus_ = kOpenSent;
    } else if (jabberFTStatus_ == kOpenSent) {
      jabberFTStatus_ = kSending;
      sendFileBlocks();
    }
  } else if (type == "error" && current &&
             (jabberFTStatus_ == kOfferSent || jabberFTStatus_ == kOpenSent)) {
    fileSend_ = {};
    jabberFTStatus_ = kIdle;
    if (delegate_ != nullptr) {
      delegate_->jabberSendFile(false);
    }
  } else if (type == "set") {
    handleIqSet(iq);
  } else if (type == "get" && iq.child("ping") != nullptr) {
    // A ping wants an empty result of its own id; anything else is not
    // XML and ends the stream.
    send(stanza::emptyResult({}, iq.attribute("id"), iq.attribute("from")));
  }
}

void LibJabber::sendFileBlocks() {
  std::ifstream in(fileSend_.filepath, std::ios::binary);
  bool readAll = static_cast<bool>(in);
  std::uint16_t seq = 0;
  std::int64_t sent = 0;
  std::string block(kBlockBytes, '\0');
  while (readAll && sent < fileSend_.filesize) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) {
      break;
    }
    // Blocks go out one after another without waiting for answers; each takes a new iq id and the
    // next seq, which wraps from 65535 to 0. Only the bytes actually read are encoded, so the last
    // block may be shorter.
    send(stanza::bytestreamData(ownAddress(), nextId(), fileSend_.dest, seq++, fileSend_.sid,
                                encodeBase64(std::string_view(block.data(), got))));
    sent += static_cast<std::int64_t>(got);
  }
  // A file that shrank or could not be read is no success.
  readAll = readAll && sent == fileSend_.filesize;
  // Sent after a failed read as well, so that the peer learns the stream is over. The equality
  // above also rejects a file that grew enough for the last read to pass the offered size.
  send(stanza::bytestreamClose(ownAddress(), nextId(), fileSend_.dest, fileSend_.sid));
  fileSend_ = {};
  jabberFTStatus_ = kIdle;
  if (delegate_ != nullptr) {
    delegate_->jabberSendFile(readAll);
  }
}

void LibJabber::handleIqSet(const XmlElement& iq) {
  const std::string& from = iq.attribute("from");
  if (const XmlElement* si = iq.child("si");
      si != nullptr && si->attribute("profile") == kFileProfile) {
    handleOffer(iq, *si);
    return;
  }
  // Bytestream stanzas count only from the peer whose offer was taken, for
  // the offer's own stream id.
  const bool fromPeer = !fileReceive_.fromAddress.empty() && from == fileReceive_.fromAddress;
  if (const XmlElement* open = iq.child("open"); open != nullptr) {
    if (jabberFTStatus_ == kOfferAccepted && fromPeer &&
        open->attribute("sid") == fileReceive_.sid) {
      send(stanza::emptyResult(ownAddress(), iq.attribute("id"), fileReceive_.fromAddress));
      receivedBytes_ = 0;
      jabberFTStatus_ = kStreamOpened;
    }
  } else if (const XmlElement* data = iq.child("data"); data != nullptr) {
    if ((jabberFTStatus_ == kStreamOpened || jabberFTStatus_ == kReceiving) && fromPeer &&
        data->attribute("sid") == fileReceive_.sid) {
      handleData(iq, *data);
    }
  } else if (const XmlElement* closeElement = iq.child("close"); closeElement != nullptr) {
    if (!fromPeer || closeElement->attribute("sid") != fileReceive_.sid) {
      return;
    }
    // The outcome was already reported when the last byte was written or the failure happened, so
    // this only acknowledges the close and makes room for the next transfer.
    if (jabberFTStatus_ == kReceiveComplete || jabberFTStatus_ == kWriteFailed) {
      send(stanza::emptyResult(ownAddress(), iq.attribute("id"), fileReceive_.fromAddress));
      fileReceive_ = {};
      jabberFTStatus_ = kIdle;
    } else if (jabberFTStatus_ >= kOfferAccepted && jabberFTStatus_ <= kReceiving) {
      send(stanza::emptyResult(ownAddress(), iq.attribute("id"), fileReceive_.fromAddress));
      // A close before the full size is a failure. failReceive needs savePath and leaves
      // kWriteFailed, so both resets follow it.
      failReceive();
      fileReceive_ = {};
      jabberFTStatus_ = kIdle;
    }
  }
}

void LibJabber::handleOffer(const XmlElement& iq, const XmlElement& si) {
  // One transfer at a time, in either direction.
  if (jabberFTStatus_ != kIdle && jabberFTStatus_ != kReceiveComplete &&
      jabberFTStatus_ != kWriteFailed) {
    // Not reached for kReceiveComplete or kWriteFailed: a peer that never sends its close does not
    // block later offers.
    return;
  }
  const XmlElement* file = si.child("file");
  const std::string& fromAddress = iq.attribute("from");
  const std::optional<std::string> fileName =
      file != nullptr ? offeredFileName(file->attribute("name")) : std::nullopt;
  const std::optional<std::int64_t> size =
      file != nullptr ? offeredSize(file->attribute("size")) : std::nullopt;
  if (!fileName || !size || fromAddress.empty()) {
    // An offer without a usable name or size cannot be taken; the peer is
    // told so at once.
    send(stanza::offerRefuse(iq.attribute("id"), fromAddress, ownAddress()));
    return;
  }
  if (receiveStream_.is_open()) {
    receiveStream_.close();
  }
  fileReceive_ = {};
  fileReceive_.filename = *fileName;
  fileReceive_.filesize = *size;
  // The short name is for the listener; the full address is kept for replies and for matching the
  // peer's later stanzas.
  fileReceive_.from = nameOf(fromAddress, domain_);
  fileReceive_.fromAddress = fromAddress;
  fileReceive_.sid = si.attribute("id");
  fileReceive_.id = iq.attribute("id");
  jabberFTStatus_ = kOfferReceived;
  if (delegate_ != nullptr) {
    delegate_->jabberFile(fileReceive_.from, fileReceive_.filename, fileReceive_.filesize);
  }
}

void LibJabber::handleData(const XmlElement&, const XmlElement& data) {
  const std::optional<std::string> bytes = decodeBase64(data.text);
  // The announced size is checked before anything is written: a peer
  // cannot grow the file past what it offered.
  if (!bytes || receivedBytes_ + static_cast<std::int64_t>(bytes->size()) > fileReceive_.filesize) {
    // Reached, for example, with 10 bytes offered and 8 received when a block of 4 arrives: 12 is
    // over the size, and none of the block is written.
    failReceive();
    return;
  }
  if (!receiveStream_.is_open()) {
    // Opened with the first block; a failed open sets the stream's error state, which the test
    // after the write catches.
    receiveStream_.open(fileReceive_.savePath, std::ios::binary | std::ios::trunc);
  }
  receiveStream_.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (!receiveStream_) {
    failReceive();
    return;
  }
  receivedBytes_ += static_cast<std::int64_t>(bytes->size());
  jabberFTStatus_ = kReceiving;
  if (receivedBytes_ == fileReceive_.filesize) {
    // Closing flushes what is still buffered, so a full disk may show only here; success is
    // reported after this test.
    receiveStream_.close();
    if (!receiveStream_) {
      failReceive();
      return;
    }
    jabberFTStatus_ = kReceiveComplete;
    if (delegate_ != nullptr) {
      delegate_->jabberReceiveFile(true);
    }
  }
}

void LibJabber::failReceive() {
  if (receiveStream_.is_open()) {
    receiveStream_.close();
  }
  if (!fileReceive_.savePath.empty()) {
    std::error_code ec;
    std::filesystem::remove(fileReceive_.savePath, ec);
  }
  // In this status handleIqSet ignores further data blocks but still acknowledges the peer's
  // close, for which fileReceive_ is left filled in.
  jabberFTStatus_ = kWriteFailed;
  if (delegate_ != nullptr) {
    delegate_->jabberReceiveFile(false);
  }
}

}  // namespace corvane::jabber
