#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/AddressBook.h"

namespace corvane {

// zodContact: the user's address book. Every change asks the user first;
// reading the book asks once per widget and run.
class EUExContact : public EUExPlugin<EUExContact> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExContact() override;

  static const MethodTable& methodTable();

  // Shows the engine's contact picker; the picked person is answered
  // through cbOpen.
  void open(const std::vector<std::string>& args);
  // (name, number, e-mail) after "确定": cbAddItem 0 when saved, else 1.
  void addItem(const std::vector<std::string>& args);
  // (name) after "确定": removes the first match; cbDeleteItem 0 or 1.
  void deleteItem(const std::vector<std::string>& args);
  // (name, number, e-mail) after "确定": the first match gets the name, the
  // number and the e-mail, its other details stay; cbModifyItem 0 or 1.
  void modifyItem(const std::vector<std::string>& args);
  // (name): cbSearchItem with the first match as JSON, "{}" when none.
  void searchItem(const std::vector<std::string>& args);

  // Forgets the widgets' answers to the question about reading the book
  // (the answers last for the engine's run).
  static void forgetReadPermissions();

 private:
  // Asks with `message`; on "确定" runs `change` (which holds the arguments
  // of its own call) and answers through `answer` whether it was saved.
  void confirm(const std::string& message, const std::string& answer,
               std::function<bool(platform::AddressBook&)> change);
  void run(const std::string& answer, const std::function<bool(platform::AddressBook&)>& change);
  void answerSearch(const std::string& name);
  platform::AddressBook* book() const;
  // Tells the author where the book was looked for when it cannot be read.
  void warnUnreadable(platform::AddressBook& book);

  // Alerts and the picker answer into this plugin only while it lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool pickerOpen_ = false;
};

}  // namespace corvane
