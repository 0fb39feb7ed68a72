#include "plugins/email/EUExEmail.h"

#include <filesystem>
#include <system_error>

#include "base/BUtility.h"
#include "base/LocalTime.h"
#include "base/Translation.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/handoff/SystemHandoff.h"

namespace corvane {
namespace {

// The address of the mail (RFC 6068): the receiver, then the subject and
// the body as header fields.
std::string mailtoUri(const platform::Platform::MailDraft& mail) {
  std::string uri = "mailto:" + handoff::escapeUriPart(mail.to, "@!$'*+,;");
  char separator = '?';
  if (!mail.subject.empty()) {
    uri += separator + std::string("subject=") + handoff::escapeUriPart(mail.subject);
    separator = '&';
  }
  if (!mail.body.empty()) {
    uri += separator + std::string("body=") + handoff::escapeUriPart(mail.body);
  }
  return uri;
}

}  // namespace

const EUExEmail::MethodTable& EUExEmail::methodTable() {
  static const MethodTable table{
      {"open", &EUExEmail::open},
  };
  return table;
}

std::optional<std::string> EUExEmail::attachmentPath(const std::string& attachment) const {
  // The path is a file-system path as given; the engine's schemes and
  // file:// addresses are taken too. Only a file the page may read is
  // attached: a page cannot mail away a file of the user's from outside
  // the application's folders.
  std::optional<std::string> path = attachment.starts_with('/')
                                        ? admitPath(attachment, base::PathAccess::Read)
                                        : absPath(attachment, base::PathAccess::Read);
  std::error_code error;
  if (!path || !std::filesystem::is_regular_file(*path, error) ||
      std::filesystem::file_size(*path, error) == 0 || error) {
    return std::nullopt;
  }
  return path;
}

void EUExEmail::open(const std::vector<std::string>& args) {
  // A mail program may send at once; the engine asks unless the user has
  // just acted in the page.
  handoff::afterUserConsent(*this, tr("The application wants to send an e-mail. Send it?"), alive_,
                            [this, args] { openConfirmed(args); });
}

void EUExEmail::openConfirmed(const std::vector<std::string>& args) {
  PluginHost* view = meBrwView();
  if (view == nullptr) {
    return;
  }
  platform::Platform::MailDraft mail;
  mail.to = arg(args, 0);
  mail.subject = BUtility::unescapePercent(arg(args, 1)).value_or("");
  if (const std::string& content = arg(args, 2); !content.empty()) {
    mail.body =
        BUtility::unescapePercent("Date:" + base::localTimeNow("%Y/%m/%d") + "\r\n" + content)
            .value_or("");
  }
  if (const std::string& attachment = arg(args, 3); !attachment.empty()) {
    if (std::optional<std::string> path = attachmentPath(attachment)) {
      mail.attachmentPath = *path;
    } else {
      warnAuthor("corvane: zodEmail.open: the attachment " + attachment +
                 " is not a readable, non-empty file; the mail goes without it");
    }
  }
  if (mail.attachmentPath.empty()) {
    handoff::handOver(*this, mailtoUri(mail), alive_);
    return;
  }
  const std::string receiver = mail.to;
  view->platform().composeMail(mail, [this, receiver, alive = std::weak_ptr<int>(alive_)](
                                         std::optional<std::string> failure) {
    if (!failure) {
      return;
    }
    const std::string message = "corvane: zodEmail.open: no mail program took the mail to " +
                                (receiver.empty() ? std::string("nobody") : receiver) + ": " +
                                *failure;
    // The page that asked may be gone by now; the engine log still hears.
    if (alive.expired()) {
      BUtility::writeLog(message);
    } else {
      warnAuthor(message);
    }
  });
}

}  // namespace corvane
