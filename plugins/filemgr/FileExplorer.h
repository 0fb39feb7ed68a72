#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/filemgr/FileIcon.h"

namespace corvane {

class EUExFileMgr;

namespace platform {
class FileExplorerUi;
}

// One row of the explorer's list.
struct ExplorerRow {
  std::string name;
  std::string path;  // absolute
  bool isFolder = false;
  bool isEmptyFolder = false;  // a folder with nothing in it
  filemgr::FileKind fileKind = filemgr::FileKind::kUnknown;
  std::string iconName;  // bundle image
  std::string sizeText;  // files only: "12.50 kB"
  std::string dateText;  // files only: creation date, "2013-04-05"
};

// The modal file picker of `zodFileMgr.explorer`. It decides what is listed
// and what a tap does; the platform's FileExplorerUi draws it.
//
// What the drawing must show (the platform's part):
// - a navigation screen presented modally over the browser controller,
//   animated, in the current-context style, with a black navigation bar,
//   the right button "取消" (cancel) and the left button "返回" (up),
//   enabled as the listing's `canGoUp` says;
// - a header strip 20 points high, grey (red = green = blue = 0.5764706,
//   opaque), 64 points from the top (44 when the status bar is hidden),
//   labelled with the listing's title;
// - below it the entries in the order given, 60 points per row: a 60 × 60
//   icon (the entry's bundle image), the name and, for files, the size and
//   the creation date (`rows()` of this class, font Arial 14); folders carry
//   a disclosure mark; an empty listing shows one blank row.
class FileExplorer {
 public:
  FileExplorer(EUExFileMgr* owner, platform::FileExplorerUi* ui, std::string homeFolder);
  // Dismisses the screen when it is still shown.
  ~FileExplorer();
  FileExplorer(const FileExplorer&) = delete;
  FileExplorer& operator=(const FileExplorer&) = delete;

  // The folder to start in: `root` when it is an existing folder, else the
  // documents folder.
  static std::string chooseRoot(const std::optional<std::string>& root,
                                const std::string& documentsFolder);
  // The entries of `folder` in the order the file system gives them.
  static std::vector<ExplorerRow> listFolder(const std::string& folder);

  // Presents the screen listing `root`.
  void present(const std::string& root);

  // The user's actions, as the drawing reports them.
  void openEntry(size_t index);
  void goUp();
  void cancel();

  bool isPresented() const { return presented_; }
  const std::string& currentFolder() const { return currentFolder_; }
  const std::vector<ExplorerRow>& rows() const { return rows_; }
  bool canGoUp() const { return canGoUp_; }

 private:
  void showFolder(const std::string& folder, bool canGoUp);
  void dismiss();

  EUExFileMgr* euexObj_;          // borrowed: the plugin that answers the page
  platform::FileExplorerUi* ui_;  // borrowed: the platform's drawing
  std::string homeFolder_;
  std::string currentFolder_;
  std::vector<ExplorerRow> rows_;
  bool canGoUp_ = false;
  bool presented_ = false;
  // The drawing keeps our callbacks; they do nothing once we are gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
