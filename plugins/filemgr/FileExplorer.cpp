/*
 * Runs a folder browser whose drawing is left to the platform. Showing a folder lists it into
 * rows_, then gives the drawing the same entries in the same order together with three callbacks.
 * The callbacks lead back into openEntry, goUp and cancel, which show another folder or dismiss
 * the screen. The index a tap reports is therefore an index into rows_, and the two lists must be
 * replaced together. A picked file's path goes to the page through the owning plugin.
 */
#include "plugins/filemgr/FileExplorer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/FileExplorerUi.h"
#include "plugins/filemgr/EUExFileMgr.h"
#include "plugins/filemgr/File.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExplorerCallback = "zodFileMgr.cbExplorer";

// One spelling per folder, so that the home folder and the file system's
// root are recognised however the path was written.
std::string normalFolder(const std::string& path) {
  // Purely textual: "/a/b/../c/" becomes "/a/c", and links are not resolved. The size check in the
  // loop keeps "/" itself.
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') {
    normal.pop_back();
  }
  return normal;
}

// True when `path` is `folder` or lies below it.
bool isWithin(const std::string& path, const std::string& folder) {
  // The character after the prefix must be a separator, otherwise "/data/app2" would count as
  // lying within "/data/app".
  return !folder.empty() && path.starts_with(folder) &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool folderIsEmpty(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that cannot be read counts as empty too, so openEntry will not enter it.
  return ec || it == fs::directory_iterator();
}

std::string sizeText(const std::string& path) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f kB", File::getFileLength(path) / 1024.0);
  return text;
}

std::string dateText(const std::string& path) {
  const std::time_t when = std::chrono::system_clock::to_time_t(File::fileCreateTime(path));
  std::tm local{};
  char text[32] = "";
  // If the conversion fails, the text stays empty and the row simply has no date.
  if (::localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  }
  return text;
}

}  // namespace

FileExplorer::FileExplorer(EUExFileMgr* owner, platform::FileExplorerUi* ui, std::string homeFolder)
    : euexObj_(owner), ui_(ui), homeFolder_(normalFolder(homeFolder)) {}

FileExplorer::~FileExplorer() {
  dismiss();
}

std::string FileExplorer::chooseRoot(const std::optional<std::string>& root,
                                     const std::string& documentsFolder) {
  if (root && !root->empty() && File::fileisDirectoy(*root) == 1) {
    return normalFolder(*root);
  }
  return normalFolder(documentsFolder);
}

std::vector<ExplorerRow> FileExplorer::listFolder(const std::string& folder) {
  std::vector<ExplorerRow> rows;
  std::error_code ec;
  // The error-code forms keep this from throwing: an unreadable folder gives no rows, and an error
  // midway ends the list with the rows found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    ExplorerRow row;
    row.name = it->path().filename().string();
    row.path = it->path().string();
    // Kept apart from ec, which would end the loop. An entry whose type cannot be read is listed
    // as a file.
    std::error_code typeError;
    row.isFolder = it->is_directory(typeError);
    if (row.isFolder) {
      row.isEmptyFolder = folderIsEmpty(it->path());
      row.fileKind = filemgr::FileKind::kFolder;
      row.iconName = filemgr::folderIcon(row.isEmptyFolder);
    } else {
      row.fileKind = filemgr::fileKindForName(row.name);
      row.iconName = filemgr::fileIconForName(row.name);
      row.sizeText = sizeText(row.path);
      row.dateText = dateText(row.path);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void FileExplorer::present(const std::string& root) {
  const std::string folder = normalFolder(root);
  // Set before the drawing gets its callbacks, because openEntry and goUp ignore calls while it is
  // false.
  presented_ = true;
  showFolder(folder, folder != homeFolder_ && folder != "/");
}

void FileExplorer::openEntry(size_t index) {
  // The blank row of an empty folder has no entry behind it.
  if (!presented_ || index >= rows_.size()) {
    return;
  }
  // A copy, because showFolder replaces rows_ and would leave a reference into it dangling.
  const ExplorerRow row = rows_[index];
  if (row.isFolder) {
    if (!row.isEmptyFolder) {
      showFolder(row.path, normalFolder(row.path) != homeFolder_);
    }
    return;
  }
  // A pick ends the browser.
  euexObj_->jsSuccessWithText(kExplorerCallback, 0, kDataText, row.path);
  dismiss();
}

void FileExplorer::goUp() {
  if (!presented_) {
    return;
  }
  if (currentFolder_ == homeFolder_ || currentFolder_ == "/") {
    showFolder(currentFolder_, false);
    return;
  }
  // From "/data/app" this gives "/data", and from "/data" it gives "/".
  const std::string parent = normalFolder(fs::path(currentFolder_).parent_path().string());
  showFolder(parent, parent != homeFolder_ && parent != "/");
}

void FileExplorer::cancel() {
  dismiss();
}

void FileExplorer::showFolder(const std::string& folder, bool canGoUp) {
  currentFolder_ = normalFolder(folder);
  rows_ = listFolder(currentFolder_);
  canGoUp_ = canGoUp;

  platform::FileExplorerUi::Listing listing;
  listing.title = currentFolder_;
  // With the home folder "/data/app", "/data/app/docs" is titled "/docs" and the home folder
  // itself gets an empty title. Folders outside it keep their full path.
  if (isWithin(listing.title, homeFolder_)) {
    listing.title.erase(0, homeFolder_.size());
  }
  listing.canGoUp = canGoUp_;
  listing.entries.reserve(rows_.size());
  for (const ExplorerRow& row : rows_) {
    listing.entries.push_back({row.name, row.isFolder, row.iconName, row.sizeText, row.dateText});
  }

  // The callbacks hold this weak pointer themselves, so they can test it without touching `this`.
  std::weak_ptr<int> alive = alive_;
  ui_->show(
      listing,
      [this, alive](size_t index) {
        if (!alive.expired()) {
          openEntry(index);
        }
      },
      [this, alive] {
        if (!alive.expired()) {
          goUp();
        }
      },
      [this, alive] {
        if (!alive.expired()) {
          cancel();
        }
      });
}

void FileExplorer::dismiss() {
  if (!presented_) {
    return;
  }
  // Cleared before close(), so that a callback arriving during the closing finds nothing left to
  // dismiss.
  presented_ = false;
  ui_->close();
}

}  // namespace corvane
