#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Sockets.h"
#include "plugins/jabber/StanzaReader.h"

namespace corvane::jabber {

// Who hears what the session does. The session holds it borrowed; whoever
// listens takes itself off (setListener(nullptr)) before it goes.
class JabberListener {
 public:
  virtual ~JabberListener() = default;
  virtual void jabberLogin(bool succeeded) = 0;
  // A message: the sender's full address and the whole body.
  virtual void jabberData(const std::string& from, const std::string& body) = 0;
  virtual void jabberFile(const std::string& from, const std::string& fileName,
                          std::int64_t size) = 0;
  virtual void jabberSendFile(bool succeeded) = 0;
  virtual void jabberReceiveFile(bool succeeded) = 0;
  virtual void jabberOffLine() = 0;
  // Another address became available or unavailable.
  virtual void jabberPresence(const std::string& from, bool available) = 0;
};

// Login states.
enum JabberStatus {
  kNoSession = 0,
  kHeaderSent = 1,
  kStreamOpen = 2,
  kFieldsRequested = 3,
  kFieldsReceived = 4,
  kDigestSent = 5,
  kLoggedIn = 6,
};

// File-transfer states.
enum JabberFTStatus {
  kIdle = 0,
  kOfferSent = 1,
  kOpenSent = 2,
  kSending = 3,
  kOfferReceived = 4,
  kOfferAccepted = 5,
  kStreamOpened = 6,
  kReceiving = 7,
  kReceiveComplete = 8,
  kWriteFailed = 9,
};

// One XMPP client session: legacy log-in, presence, chat messages and one
// file transfer at a time (offer by stream initiation, bytes in-band).
class LibJabber {
 public:
  LibJabber();
  ~LibJabber();
  LibJabber(const LibJabber&) = delete;
  LibJabber& operator=(const LibJabber&) = delete;

  void setListener(JabberListener* listener) { delegate_ = listener; }
  JabberListener* listener() const { return delegate_; }

  // Starts a new session, ending any earlier one first. `domain` is the
  // service domain; empty means the host. False when no connection could
  // be started at all.
  bool login(platform::Sockets& sockets, const std::string& name, const std::string& password,
             const std::string& host, std::uint16_t port, const std::string& domain);
  // A chat message to user@domain; nothing unless logged in.
  void sendData(const std::string& text, const std::string& user);
  // Offers the file at `path` (an existing file) to `destination`; false
  // when it cannot be offered now (empty, too large, not logged in, a
  // transfer in progress).
  bool sendFile(const std::string& path, const std::string& destination);
  // Accepts the pending offer, saving to `savePath`; false without one.
  bool receiveFile(const std::string& savePath);
  void refuseAcceptFile();
  // Ends the stream; the connection ends when the server closes it.
  void close();

  int jabberStatus() const { return jabberStatus_; }
  int jabberFTStatus() const { return jabberFTStatus_; }
  const std::string& domain() const { return domain_; }

  // Bytes of a file sent in one data stanza.
  static constexpr std::size_t kBlockBytes = 512;

 private:
  struct FileSend {
    std::string filename, filepath, dest, sid;
    std::int64_t filesize = 0;
  };
  struct FileReceive {
    std::string filename, savePath, from, fromAddress, sid, id;
    std::int64_t filesize = 0;
  };

  void send(const std::string& bytes);
  void received(std::string_view bytes);
  void connectionClosed();
  void handle(const StreamEvent& event);
  void handleIq(const XmlElement& iq);
  void handleIqSet(const XmlElement& iq);
  void handleOffer(const XmlElement& iq, const XmlElement& si);
  void handleData(const XmlElement& iq, const XmlElement& data);
  void sendFileBlocks();
  void endReceive(JabberFTStatus next);
  void failReceive();
  void endSession();
  std::string ownAddress() const;
  std::string addressOf(const std::string& name) const;
  int nextId() { return ++iqCounter_; }
  bool isCurrentId(const XmlElement& iq) const;

  std::string name_;
  std::string password_;
  std::string nKey_;
  std::string domain_;
  int jabberStatus_ = kNoSession;
  int jabberFTStatus_ = kIdle;
  FileSend fileSend_;
  FileReceive fileReceive_;
  std::ofstream receiveStream_;
  JabberListener* delegate_ = nullptr;

  int iqCounter_ = 0;
  int messageCounter_ = 0;
  std::int64_t receivedBytes_ = 0;
  StanzaReader reader_;
  // Destroying it silences its callbacks, so none reaches a replaced
  // session.
  std::unique_ptr<platform::TcpConnection> connection_;
};

// Transfer ids count up for the whole process and are never reused.
int nextTransferId();

}  // namespace corvane::jabber
