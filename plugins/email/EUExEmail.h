#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodEmail: hands a mail to the user's mail program, which shows it in its
// composer for the user to send.
class EUExEmail : public EUExPlugin<EUExEmail> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (receiver, subject, content, attachment path). The body is "Date:" and
  // today's date, a line break, then the content. A mail with a file
  // attached goes to the mail program directly; one without as a mailto
  // address.
  void open(const std::vector<std::string>& args);

 private:
  // open, once the user agreed or had just acted in the page.
  void openConfirmed(const std::vector<std::string>& args);
  // The file to attach, when it exists, is not empty and the page may read it.
  std::optional<std::string> attachmentPath(const std::string& attachment) const;

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
