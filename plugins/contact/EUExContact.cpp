/*
 * Gives page scripts access to the address book through the platform's picker and alerts. Changes
 * go through confirm(), which keeps the change as a function until the user agrees, and then
 * run(), which applies it and reports the result. Searches share one question per widget: the
 * answer and the searches waiting for it live in static maps, outside any one plugin object.
 * Callbacks hold a weak copy of alive_ and check it before touching the plugin.
 */
#include "plugins/contact/EUExContact.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {
namespace {

const std::string kTitle = "提示";
const std::vector<std::string> kButtons = {"取消", "确定"};
// The index of "确定" in kButtons; the order of the buttons and this value must change together.
constexpr size_t kConfirm = 1;

constexpr std::string_view kSettingHint = "set contacts_file in Info.json or CORVANE_CONTACTS_FILE";

// What each widget answered when asked whether it may read the address
// book, for the rest of the run.
std::map<std::string, bool>& readPermissions() {
  static std::map<std::string, bool> answers;
  return answers;
}

// The two callers differ for a person without a name: the picker's answer leaves the key out, as
// in {"email":"","num":"123"}, while a search answers "name":"" as well. The ordered JSON type
// keeps the keys in the order they are set here.
std::string jsonOf(const platform::ContactSummary& person, bool nameWhenMissing) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (person.name || nameWhenMissing) {
    json["name"] = person.name.value_or("");
  }
  json["email"] = person.email;
  json["num"] = person.phone;
  // Bytes that are not valid UTF-8 are replaced; with the default handler dump() would throw on
  // them.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Searches waiting for a widget's answer to that question.
std::map<std::string, std::vector<std::function<void(bool allowed)>>>& waitingSearches() {
  static std::map<std::string, std::vector<std::function<void(bool)>>> waiting;
  return waiting;
}

}  // namespace

EUExContact::~EUExContact() {
  // The picker is closed only if this object opened it, as other plugin objects may use the same
  // platform picker. alive_ still exists during this body and expires afterwards, when the members
  // are destroyed.
  if (pickerOpen_ && meBrwView() != nullptr) {
    if (auto* picker = meBrwView()->platform().contactPicker()) {
      picker->close();
    }
  }
}

const EUExContact::MethodTable& EUExContact::methodTable() {
  static const MethodTable table{
      {"open", &EUExContact::open},
      {"addItem", &EUExContact::addItem},
      {"deleteItem", &EUExContact::deleteItem},
      {"modifyItem", &EUExContact::modifyItem},
      {"searchItem", &EUExContact::searchItem},
  };
  return table;
}

void EUExContact::forgetReadPermissions() {
  readPermissions().clear();
  // A question still on screen keeps its callback; when it is answered, it finds no waiting
  // searches but still records the permission.
  waitingSearches().clear();
}

platform::AddressBook* EUExContact::book() const {
  return meBrwView() != nullptr ? meBrwView()->platform().addressBook() : nullptr;
}

void EUExContact::warnUnreadable(platform::AddressBook& addressBook) {
  warnAuthor("corvane: zodContact: no address book can be read at " + addressBook.place() + " (" +
             std::string(kSettingHint) + ")");
}

void EUExContact::open(const std::vector<std::string>&) {
  // A second open while the picker is up is ignored without an answer.
  if (meBrwView() == nullptr || pickerOpen_) {
    return;
  }
  platform::ContactPickerUi* picker = meBrwView()->platform().contactPicker();
  platform::AddressBook* addressBook = book();
  if (picker == nullptr || addressBook == nullptr) {
    warnAuthor("corvane: zodContact.open: this system has no address book");
    return;
  }
  if (!addressBook->readable()) {
    // Only a warning: the picker is still shown, with whatever people() returns.
    warnUnreadable(*addressBook);
  }
  // The callback shares this list, so the index it receives refers to the same people the rows
  // were built from, even if the book changes meanwhile.
  auto people = std::make_shared<std::vector<platform::ContactSummary>>(addressBook->people());
  std::vector<platform::ContactPickerUi::Row> rows;
  rows.reserve(people->size());
  for (const auto& person : *people) {
    // The second column falls back to the e-mail when there is no phone number.
    rows.push_back({person.name.value_or(""), person.phone.empty() ? person.email : person.phone});
  }
  // Set before show(), so a callback that runs during the call can clear it and is not
  // overwritten.
  pickerOpen_ = true;
  std::weak_ptr<int> alive = alive_;
  picker->show(
      rows,
      [this, alive, people](size_t index) {
        if (alive.expired()) {
          return;
        }
        pickerOpen_ = false;
        // An index outside the list closes the picker without an answer to the page.
        if (index < people->size()) {
          jsSuccessWithText("zodContact.cbOpen", 0, kDataJson,
                            jsonOf((*people)[index], /*nameWhenMissing=*/false));
        }
      },
      [this, alive] {
        if (!alive.expired()) {
          pickerOpen_ = false;
        }
      });
}

void EUExContact::addItem(const std::vector<std::string>& args) {
  confirm("应用程序需要添加联系人信息，是否确认添加？", "zodContact.cbAddItem",
          [name = arg(args, 0), phone = arg(args, 1), email = arg(args, 2)](
              platform::AddressBook& addressBook) { return addressBook.add(name, phone, email); });
}

void EUExContact::deleteItem(const std::vector<std::string>& args) {
  confirm("应用程序需要删除联系人信息，是否确认删除？", "zodContact.cbDeleteItem",
          [name = arg(args, 0)](platform::AddressBook& addressBook) {
            return addressBook.remove(name);
          });
}

void EUExContact::modifyItem(const std::vector<std::string>& args) {
  confirm(
      "应用程序需要修改联系人信息，是否确认修改？", "zodContact.cbModifyItem",
      [name = arg(args, 0), phone = arg(args, 1), email = arg(args, 2)](
          platform::AddressBook& addressBook) { return addressBook.modify(name, phone, email); });
}

void EUExContact::confirm(const std::string& message, const std::string& answer,
                          std::function<bool(platform::AddressBook&)> change) {
  if (meBrwView() == nullptr) {
    return;
  }
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  // Without alerts nobody can agree, so the change is dropped and the page gets no answer.
  if (alerts == nullptr) {
    return;
  }
  // The change carries its own arguments: several may be asked before the
  // user answers the first, and each runs with what its own call gave.
  std::weak_ptr<int> alive = alive_;
  alerts->show(kTitle, message, kButtons,
               [this, alive, answer, change = std::move(change)](size_t index) {
                 // Any button other than "确定" ends the matter silently; the page's callback is not
                 // called.
                 if (!alive.expired() && index == kConfirm) {
                   run(answer, change);
                 }
               });
}

void EUExContact::run(const std::string& answer,
                      const std::function<bool(platform::AddressBook&)>& change) {
  // The book is looked up when the user has agreed, not when the question was asked.
  platform::AddressBook* addressBook = book();
  bool saved = false;
  if (addressBook != nullptr) {
    saved = change(*addressBook);
    // A change can fail on a readable book too, for instance when no one matches; the author is
    // warned only when the book itself is unreadable.
    if (!saved && !addressBook->readable()) {
      warnUnreadable(*addressBook);
    }
  } else {
    warnAuthor("corvane: zodContact: this system has no address book");
  }
  jsSuccessWithName(answer, 0, kDataInt, saved ? 0 : 1);
}

void EUExContact::searchItem(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::string name = arg(args, 0);
  // Views without an app id share the empty string as their key, and so share one permission.
  const std::string widget = meBrwView()->widgetAppId().value_or("");
  std::weak_ptr<int> alive = alive_;
  // Holds the name of its own call, so several waiting searches are each answered for what they
  // asked.
  auto answer = [this, alive, name](bool allowed) {
    if (alive.expired()) {
      return;
    }
    if (allowed) {
      answerSearch(name);
    } else {
      jsSuccessWithText("zodContact.cbSearchItem", 0, kDataJson, "{}");
    }
  };
  if (auto known = readPermissions().find(widget); known != readPermissions().end()) {
    answer(known->second);
    return;
  }
  // Searches made while the question is up wait for its answer.
  auto [waiting, first] = waitingSearches().try_emplace(widget);
  waiting->second.push_back(std::move(answer));
  if (!first) {
    return;
  }
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  // Captures the widget id and not this, so searches from other plugin objects are answered even
  // if the one that asked is gone.
  auto decide = [widget](size_t index) {
    readPermissions()[widget] = index == kConfirm;
    // The list is taken out of the map before the waiters run, and the permission is already
    // stored. A search started by a waiter therefore finds the answer and does not touch the list
    // being walked.
    auto node = waitingSearches().extract(widget);
    if (!node.empty()) {
      for (auto& waiter : node.mapped()) {
        waiter(index == kConfirm);
      }
    }
  };
  if (alerts == nullptr) {
    // With no way to ask, the answer is a refusal, and it is remembered like one given by the
    // user.
    decide(0);
    return;
  }
  alerts->show(kTitle, "应用程序需要读取联系人信息，是否允许？", kButtons, decide);
}

void EUExContact::answerSearch(const std::string& name) {
  platform::AddressBook* addressBook = book();
  std::optional<platform::ContactSummary> found;
  if (addressBook != nullptr) {
    found = addressBook->find(name);
    if (!found && !addressBook->readable()) {
      warnUnreadable(*addressBook);
    }
  }
  // Both a missing book and a missing person end in "{}", the same answer as a refused permission.
  jsSuccessWithText("zodContact.cbSearchItem", 0, kDataJson,
                    found ? jsonOf(*found, /*nameWhenMissing=*/true) : "{}");
}

}  // namespace corvane
