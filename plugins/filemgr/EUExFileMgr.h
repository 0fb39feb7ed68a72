#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/filemgr/EUExFile.h"
#include "plugins/filemgr/FileExplorer.h"

namespace corvane {

// zodFileMgr: files and folders for page script. Files the page works on
// are kept under the page's opId from a successful create or open until
// closeFile, a successful deleteFileByOpId or the next page.
class EUExFileMgr : public EUExPlugin<EUExFileMgr> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExFileMgr() override;

  static const MethodTable& methodTable();
  static const OpIdArguments& opIdArguments();

  // Forgets every file and dismisses the explorer, so that nothing the old
  // page opened or asked for reaches the next one.
  void clean() override;

  void createFile(const std::vector<std::string>& args);
  void createDir(const std::vector<std::string>& args);
  void openFile(const std::vector<std::string>& args);
  void openDir(const std::vector<std::string>& args);
  void deleteFileByPath(const std::vector<std::string>& args);
  void deleteFileByOpId(const std::vector<std::string>& args);
  void getFileTypeByPath(const std::vector<std::string>& args);
  void getFileTypeByID(const std::vector<std::string>& args);
  void isFileExistByPath(const std::vector<std::string>& args);
  void isFileExistByID(const std::vector<std::string>& args);
  void explorer(const std::vector<std::string>& args);
  void seekFile(const std::vector<std::string>& args);
  void seekBeginOfFile(const std::vector<std::string>& args);
  void seekEndOfFile(const std::vector<std::string>& args);
  void writeFile(const std::vector<std::string>& args);
  void readFile(const std::vector<std::string>& args);
  void getFileSize(const std::vector<std::string>& args);
  void getFilePath(const std::vector<std::string>& args);
  void closeFile(const std::vector<std::string>& args);
  void getReaderOffset(const std::vector<std::string>& args);
  void readPercent(const std::vector<std::string>& args);
  void readNext(const std::vector<std::string>& args);
  void readPre(const std::vector<std::string>& args);
  void getFileRealPath(const std::vector<std::string>& args);

  // The file kept under `opId`, or null.
  EUExFile* fileForOpId(const std::string& opId) const;
  FileExplorer* currentExplorer() const { return fExplorer.get(); }

 private:
  // Steps shared by the four create and open methods.
  void openObject(const std::vector<std::string>& args, const std::string& callback,
                  std::int32_t fileType, int mode);
  // A path argument resolved for the file system; absent when the page
  // gave none or it cannot be resolved (for example a "wgt://" path that
  // climbs out of the widget's folder).
  std::optional<std::string> resolvedPath(const std::string& path, base::PathAccess access) const;
  // Sends a reader page, or "(null)" when there is none.
  void sendPage(const std::string& callback, int opId, const std::optional<std::string>& page);

  std::map<std::string, std::unique_ptr<EUExFile>> fobjDict;
  std::unique_ptr<FileExplorer> fExplorer;
};

}  // namespace corvane
