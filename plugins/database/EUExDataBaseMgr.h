#pragma once

#include <map>
#include <memory>
#include <string>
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

  // Open databases by the name the page gave.
  std::map<std::string, std::unique_ptr<Database>, std::less<>> DBDict_;
};

}  // namespace corvane
