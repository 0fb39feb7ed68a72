#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/database/Database.h"

namespace corvane {

// zodDataBaseMgr: SQL databases for page script, addressed by name. The
// opId a page passes is only echoed in the answer.
class EUExDataBaseMgr : public EUExPlugin<EUExDataBaseMgr> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExDataBaseMgr() override;

  static const MethodTable& methodTable();
  static const OpIdArguments& opIdArguments();

  void openDataBase(const std::vector<std::string>& args);
  void executeSql(const std::vector<std::string>& args);
  void selectSql(const std::vector<std::string>& args);
  void beginTransaction(const std::vector<std::string>& args);
  void endTransaction(const std::vector<std::string>& args);
  void closeDataBase(const std::vector<std::string>& args);

  // Closes every open database and forgets it.
  void clean() override;

 private:
  Database* find(const std::string& name);
  // Why a statement cannot run at all: no open database by that name, or
  // no statement. Absent when it can.
  std::optional<std::string> whyUnusable(const std::string& name, const std::string& sql);
  // Tells the page's author why a statement failed, in the page's console.
  void warnFailed(std::string_view method, int opId, const std::string& why) const;

  // Open databases by the name the page gave.
  std::map<std::string, std::unique_ptr<Database>, std::less<>> DBDict_;
};

}  // namespace corvane
