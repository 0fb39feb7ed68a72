/*
 * Carries out the file calls of page script: each method takes its arguments as strings, does the
 * work and answers through a named callback or an error code. openObject is the one place that
 * adds to `fobjDict`; the methods that work on an opened file look it up there by opId and pass
 * the work to that EUExFile, so a create or open must come first. Methods that take a path resolve
 * it afresh through resolvedPath and do not touch the kept files. An unknown opId is answered in
 * one of two ways, as an error code or as a failure number sent to the method's own callback.
 */
#include "plugins/filemgr/EUExFileMgr.h"

#include <algorithm>
#include <limits>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/filemgr/File.h"
#include "plugins/filemgr/NumericArgument.h"

namespace corvane {

using filemgr::asInt32;
using filemgr::intValue;
using filemgr::longLongValue;

namespace {

// zodFileMgr's number in the error codes, and the numbers of its methods
// that report errors.
constexpr int kPluginNumber = 9;
// The values are written out because they end up in reported error codes; an entry added or
// removed must not shift the others.
enum MethodNumber {
  kGetFileTypeByID = 7,
  kIsFileExistByID = 9,
  kExplorer = 10,
  kSeekFile = 11,
  kSeekBeginOfFile = 12,
  kSeekEndOfFile = 13,
  kWriteFile = 14,
  kGetFileSize = 16,
  kCloseFile = 18,
  kGetReaderOffset = 19,
};

// These go the opposite way to the existence tests, which answer 1 for yes and 0 for no.
constexpr int kSucceeded = 0;
constexpr int kFailed = 1;

// The names cannot be derived from the method names: deleteFileByOpId answers to cbDeleteFileByID,
// and getFileTypeByID to cbGetFileTypeById. Change one only together with the page scripts that
// define it.
const std::string kCbCreateFile = "zodFileMgr.cbCreateFile";
const std::string kCbCreateDir = "zodFileMgr.cbCreateDir";
const std::string kCbOpenFile = "zodFileMgr.cbOpenFile";
const std::string kCbOpenDir = "zodFileMgr.cbOpenDir";
const std::string kCbDeleteFileByPath = "zodFileMgr.cbDeleteFileByPath";
const std::string kCbDeleteFileByID = "zodFileMgr.cbDeleteFileByID";
const std::string kCbGetFileTypeByPath = "zodFileMgr.cbGetFileTypeByPath";
const std::string kCbGetFileTypeById = "zodFileMgr.cbGetFileTypeById";
const std::string kCbIsFileExistByPath = "zodFileMgr.cbIsFileExistByPath";
const std::string kCbIsFileExistById = "zodFileMgr.cbIsFileExistById";
const std::string kCbReadFile = "zodFileMgr.cbReadFile";
const std::string kCbGetFileSize = "zodFileMgr.cbGetFileSize";
const std::string kCbGetFilePath = "zodFileMgr.cbGetFilePath";
const std::string kCbGetReaderOffset = "zodFileMgr.cbGetReaderOffset";
const std::string kCbReadPercent = "zodFileMgr.cbReadPercent";
const std::string kCbReadNext = "zodFileMgr.cbReadNext";
const std::string kCbReadPre = "zodFileMgr.cbReadPre";
const std::string kCbGetFileRealPath = "zodFileMgr.cbGetFileRealPath";

// Modes of the create methods and of openDir; modes 2 to 6 create a
// missing file.
constexpr int kCreateMode = 4;
constexpr int kFirstCreatingMode = 2;
constexpr int kLastCreatingMode = 6;
constexpr int kOpenDirMode = 0;

// Holds a 64-bit reader offset to the int range, so that a large one saturates rather than turning
// negative.
int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

EUExFileMgr::~EUExFileMgr() = default;

// Gives the position of the opId among each method's arguments. The methods left out take a path
// and no opId, apart from isFileExistByPath, where the opId is optional and so has no fixed place.
// The table is built on the first call and then shared.
const EUExFileMgr::OpIdArguments& EUExFileMgr::opIdArguments() {
  static const OpIdArguments table{
      {"createFile", 0},      {"createDir", 0},        {"openFile", 0},
      {"openDir", 0},         {"deleteFileByOpId", 0}, {"getFileTypeByID", 0},
      {"isFileExistByID", 0}, {"seekFile", 0},         {"seekBeginOfFile", 0},
      {"seekEndOfFile", 0},   {"writeFile", 0},        {"readFile", 0},
      {"getFileSize", 0},     {"getFilePath", 0},      {"closeFile", 0},
      {"getReaderOffset", 0}, {"readPercent", 0},      {"readNext", 0},
      {"readPre", 0},
  };
  return table;
}

// Maps each script name to the member function that serves it. A new method needs a row here and,
// when it takes an opId, one in opIdArguments as well.
const EUExFileMgr::MethodTable& EUExFileMgr::methodTable() {
  static const MethodTable table = {
      {"createFile", &EUExFileMgr::createFile},
      {"createDir", &EUExFileMgr::createDir},
      {"openFile", &EUExFileMgr::openFile},
      {"openDir", &EUExFileMgr::openDir},
      {"deleteFileByPath", &EUExFileMgr::deleteFileByPath},
      {"deleteFileByOpId", &EUExFileMgr::deleteFileByOpId},
      {"getFileTypeByPath", &EUExFileMgr::getFileTypeByPath},
      {"getFileTypeByID", &EUExFileMgr::getFileTypeByID},
      {"isFileExistByPath", &EUExFileMgr::isFileExistByPath},
      {"isFileExistByID", &EUExFileMgr::isFileExistByID},
      {"explorer", &EUExFileMgr::explorer},
      {"seekFile", &EUExFileMgr::seekFile},
      {"seekBeginOfFile", &EUExFileMgr::seekBeginOfFile},
      {"seekEndOfFile", &EUExFileMgr::seekEndOfFile},
      {"writeFile", &EUExFileMgr::writeFile},
      {"readFile", &EUExFileMgr::readFile},
      {"getFileSize", &EUExFileMgr::getFileSize},
      {"getFilePath", &EUExFileMgr::getFilePath},
      {"closeFile", &EUExFileMgr::closeFile},
      {"getReaderOffset", &EUExFileMgr::getReaderOffset},
      {"readPercent", &EUExFileMgr::readPercent},
      {"readNext", &EUExFileMgr::readNext},
      {"readPre", &EUExFileMgr::readPre},
      {"getFileRealPath", &EUExFileMgr::getFileRealPath},
  };
  return table;
}

// Clearing the map destroys the EUExFile objects, so a pointer obtained from fileForOpId must not
// be kept across this call.
void EUExFileMgr::clean() {
  fobjDict.clear();
  fExplorer.reset();
}

// Keys are compared as text, so "1" and "01" are different files. The pointer is borrowed and
// lasts until the entry is erased by closeFile, deleteFileByOpId or clean.
EUExFile* EUExFileMgr::fileForOpId(const std::string& opId) const {
  auto it = fobjDict.find(opId);
  return it == fobjDict.end() ? nullptr : it->second.get();
}

std::optional<std::string> EUExFileMgr::resolvedPath(const std::string& path,
                                                     base::PathAccess access) const {
  // A widget-scheme path that climbs above its scheme's folder is refused
  // by the resolution, rather than bent back into the folder.
  if (path.empty()) {
    warnArgument("no path was given");
    return std::nullopt;
  }
  // The access asked for goes along with the path, so callers that will change something must pass
  // Write here rather than check later.
  return absPath(path, access);
}

void EUExFileMgr::sendPage(const std::string& callback, int opId,
                           const std::optional<std::string>& page) {
  // An empty text that is present still counts as a page and is sent as text; only an absent one
  // takes the other branch. Both go out as kDataText.
  if (page) {
    jsSuccessWithText(callback, opId, kDataText, *page);
  } else {
    jsSuccessWithName(callback, opId, kDataText, std::optional<std::string>());
  }
}

// --- Create and open -----------------------------------------------------------

void EUExFileMgr::openObject(const std::vector<std::string>& args, const std::string& callback,
                             std::int32_t fileType, int mode) {
  const std::string& opIdText = arg(args, 0);
  // The text form is the key in `fobjDict`, while the number is only what the callback is given.
  const int opId = opIdValue(opIdText);
  // The object already kept there stays as it is.
  if (fobjDict.count(opIdText) > 0) {
    jsSuccessWithName(callback, opId, kDataInt, kFailed);
    return;
  }
  // Modes that create what is missing need a place the page may write;
  // the others only look. Either way the file remembers whether the page
  // may change it later.
  const bool creates = mode >= kFirstCreatingMode && mode <= kLastCreatingMode;
  const base::PathAccess access = creates ? base::PathAccess::Write : base::PathAccess::Read;
  std::optional<std::string> path = resolvedPath(arg(args, 1), access);
  auto file = std::make_unique<EUExFile>();
  // The path is tested first because initWithFileType needs a real one. On failure the new object
  // is simply dropped, so `fobjDict` never holds a file that did not open.
  if (!path || !file->initWithFileType(fileType, *path, mode, this)) {
    jsSuccessWithName(callback, opId, kDataInt, kFailed);
    return;
  }
  // This is asked apart from the access used for opening: a file opened with mode 1 in a writable
  // place may still be written later, while one in a read-only place opens but is refused by
  // writeFile and deleteFileByOpId.
  file->writable = admitPath(*path, base::PathAccess::Write).has_value();
  fobjDict.emplace(opIdText, std::move(file));
  jsSuccessWithName(callback, opId, kDataInt, kSucceeded);
}

// The creating mode accepts a file that is already there and leaves its content as it is; only a
// missing one is made, along with its parent folders.
void EUExFileMgr::createFile(const std::vector<std::string>& args) {
  openObject(args, kCbCreateFile, EUExFile::kFile, kCreateMode);
}

void EUExFileMgr::createDir(const std::vector<std::string>& args) {
  openObject(args, kCbCreateDir, EUExFile::kFolder, kCreateMode);
}

// The third argument is the mode. For files, modes 1 and 8 need an existing file, 2 to 6 create a
// missing one, and any other number answers failure.
void EUExFileMgr::openFile(const std::vector<std::string>& args) {
  openObject(args, kCbOpenFile, EUExFile::kFile, intValue(arg(args, 2)));
}

void EUExFileMgr::openDir(const std::vector<std::string>& args) {
  openObject(args, kCbOpenDir, EUExFile::kFolder, kOpenDirMode);
}

// --- Delete and tests by path or opId ---------------------------------------------

void EUExFileMgr::deleteFileByPath(const std::vector<std::string>& args) {
  // Only the item on disk goes. A file kept under an opId for the same path stays in `fobjDict`,
  // and getFileTypeByID then reports it as missing.
  std::optional<std::string> path = resolvedPath(arg(args, 0), base::PathAccess::Write);
  const bool removed = path && File::fileIsExist(*path) && File::removeFile(*path);
  jsSuccessWithName(kCbDeleteFileByPath, 0, kDataInt, removed ? kSucceeded : kFailed);
}

void EUExFileMgr::deleteFileByOpId(const std::vector<std::string>& args) {
  const std::string& opIdText = arg(args, 0);
  const int opId = opIdValue(opIdText);
  EUExFile* file = fileForOpId(opIdText);
  // The tests run in this order so that nothing is removed unless the opId is known, the place is
  // writable and the item exists. After a failure the entry stays, so the opId remains usable.
  if (file == nullptr || !file->writable || !File::fileIsExist(file->appFilePath) ||
      !File::removeFile(file->appFilePath)) {
    jsSuccessWithName(kCbDeleteFileByID, opId, kDataInt, kFailed);
    return;
  }
  // This destroys the object `file` points to, so it must not be used from here on.
  fobjDict.erase(opIdText);
  jsSuccessWithName(kCbDeleteFileByID, opId, kDataInt, kSucceeded);
}

void EUExFileMgr::getFileTypeByPath(const std::vector<std::string>& args) {
  std::optional<std::string> path = resolvedPath(arg(args, 0), base::PathAccess::Read);
  // A missing item or a path that cannot be resolved gets no callback at all, unlike
  // getFileTypeByID, which reports an error.
  if (!path || !File::fileIsExist(*path)) {
    return;
  }
  const int kind = File::fileisDirectoy(*path);
  // The item can vanish between the existence test and this one, so a negative kind still has to
  // be caught.
  if (kind < 0) {
    return;
  }
  jsSuccessWithName(kCbGetFileTypeByPath, 0, kDataInt, kind);
}

void EUExFileMgr::getFileTypeByID(const std::vector<std::string>& args) {
  const std::string& opIdText = arg(args, 0);
  EUExFile* file = fileForOpId(opIdText);
  if (file == nullptr) {
    jsFailedWithOpId(0, kPluginNumber, kGetFileTypeByID, ErrorKind::BadArgument);
    return;
  }
  // The disk is asked each time, since the item may have been removed after it was opened. A
  // missing item and unreadable attributes both become -1 and share one error, while an unknown
  // opId is reported as a bad argument.
  const int kind =
      File::fileIsExist(file->appFilePath) ? File::fileisDirectoy(file->appFilePath) : -1;
  if (kind < 0) {
    jsFailedWithOpId(0, kPluginNumber, kGetFileTypeByID, ErrorKind::FileMissing);
    return;
  }
  jsSuccessWithName(kCbGetFileTypeById, opIdValue(opIdText), kDataInt, kind);
}

void EUExFileMgr::isFileExistByPath(const std::vector<std::string>& args) {
  // Two arguments are an opId and a path; otherwise the first is the path.
  const bool withOpId = args.size() == 2;
  const int opId = withOpId ? opIdValue(args[0]) : 0;
  std::optional<std::string> path =
      resolvedPath(withOpId ? args[1] : arg(args, 0), base::PathAccess::Read);
  // A path that cannot be resolved is answered as not existing rather than as an error.
  const bool exists = path && File::fileIsExist(*path);
  jsSuccessWithName(kCbIsFileExistByPath, opId, kDataInt, exists ? 1 : 0);
}

void EUExFileMgr::isFileExistByID(const std::vector<std::string>& args) {
  const std::string& opIdText = arg(args, 0);
  EUExFile* file = fileForOpId(opIdText);
  if (file == nullptr) {
    jsFailedWithOpId(0, kPluginNumber, kIsFileExistByID, ErrorKind::BadArgument);
    return;
  }
  // An item deleted since it was opened answers 0 here, although its opId is still known.
  jsSuccessWithName(kCbIsFileExistById, opIdValue(opIdText), kDataInt,
                    File::fileIsExist(file->appFilePath) ? 1 : 0);
}

// --- Explorer ---------------------------------------------------------------------

void EUExFileMgr::explorer(const std::vector<std::string>& args) {
  // Without a browser view there is no platform to ask, so that case ends in the same "not
  // supported" error as a platform with no explorer.
  platform::FileExplorerUi* ui = meBrwView() ? meBrwView()->platform().fileExplorer() : nullptr;
  if (ui == nullptr) {
    jsFailedWithOpId(0, kPluginNumber, kExplorer, ErrorKind::NotSupported);
    return;
  }
  // The path argument may be absent; chooseRoot is given the documents folder to go with it.
  const std::string root = FileExplorer::chooseRoot(
      resolvedPath(arg(args, 0), base::PathAccess::Read), BUtility::getDocumentsPath(""));
  // The old browser leaves the screen before the new one takes it.
  fExplorer.reset();
  fExplorer = std::make_unique<FileExplorer>(this, ui, BUtility::homePath());
  // The browser is stored before it is shown, so currentExplorer() already returns the new one
  // while present runs.
  fExplorer->present(root);
}

// --- Seek, write and read -----------------------------------------------------------

void EUExFileMgr::seekFile(const std::vector<std::string>& args) {
  // The three seek methods answer only when the opId is unknown; a seek that was carried out sends
  // nothing back.
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsFailedWithOpId(opIdValue(arg(args, 0)), kPluginNumber, kSeekFile, ErrorKind::BadArgument);
    return;
  }
  file->seekFile(asInt32(longLongValue(arg(args, 1))));
}

void EUExFileMgr::seekBeginOfFile(const std::vector<std::string>& args) {
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsFailedWithOpId(opIdValue(arg(args, 0)), kPluginNumber, kSeekBeginOfFile,
                     ErrorKind::BadArgument);
    return;
  }
  file->seekBeginOfFile();
}

void EUExFileMgr::seekEndOfFile(const std::vector<std::string>& args) {
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsFailedWithOpId(opIdValue(arg(args, 0)), kPluginNumber, kSeekEndOfFile,
                     ErrorKind::BadArgument);
    return;
  }
  file->seekEndOfFile();
}

void EUExFileMgr::writeFile(const std::vector<std::string>& args) {
  // The file itself refuses the write when it is not writable, so no access check is needed here.
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsFailedWithOpId(opIdValue(arg(args, 0)), kPluginNumber, kWriteFile, ErrorKind::BadArgument);
    return;
  }
  // A file that cannot be written gets no answer either way.
  file->writeFile(arg(args, 1), arg(args, 2));
}

void EUExFileMgr::readFile(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    // An unknown opId is sent as kDataInt, while a file that cannot be read goes through sendPage
    // as kDataText. The data type is what tells the two apart; readPercent, readNext and readPre
    // follow the same pattern.
    jsSuccessWithName(kCbReadFile, opId, kDataInt, kFailed);
    return;
  }
  sendPage(kCbReadFile, opId, file->readFile(asInt32(longLongValue(arg(args, 1)))));
}

void EUExFileMgr::getFileSize(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsFailedWithOpId(opId, kPluginNumber, kGetFileSize, ErrorKind::BadArgument);
    return;
  }
  // The size is read from disk on each call. A file that has since vanished gives 0 rather than an
  // error, and one of 2 GiB or more gives 2,147,483,647.
  jsSuccessWithName(kCbGetFileSize, opId, kDataInt, file->getFileSize());
}

void EUExFileMgr::getFilePath(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsSuccessWithName(kCbGetFilePath, opId, kDataInt, kFailed);
    return;
  }
  // This is the shortened path worked out when the file was opened, so it is answered even if the
  // item is gone. getFileRealPath gives the full path instead.
  jsSuccessWithText(kCbGetFilePath, opId, kDataText, file->fileUrl);
}

void EUExFileMgr::closeFile(const std::vector<std::string>& args) {
  // With nothing open there is nothing to report.
  if (fobjDict.empty()) {
    return;
  }
  // erase returns how many entries it removed, so 0 means the opId was unknown while other files
  // were open. A successful close sends no answer.
  if (fobjDict.erase(arg(args, 0)) == 0) {
    jsFailedWithOpId(opIdValue(arg(args, 0)), kPluginNumber, kCloseFile, ErrorKind::BadArgument);
  }
}

// --- The page-wise reader -------------------------------------------------------------

void EUExFileMgr::getReaderOffset(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsFailedWithOpId(opId, kPluginNumber, kGetReaderOffset, ErrorKind::BadArgument);
    return;
  }
  // This is 0 until a page has been read or a jump made; afterwards it is the offset just past the
  // last page.
  jsSuccessWithName(kCbGetReaderOffset, opId, kDataInt, clampToInt(file->OS_offset));
}

void EUExFileMgr::readPercent(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsSuccessWithName(kCbReadPercent, opId, kDataInt, kFailed);
    return;
  }
  // The second argument is the percentage and the third the page length in bytes. The jump
  // replaces the reader position, so a following readNext goes on from the end of this page.
  sendPage(kCbReadPercent, opId, file->readPercent(intValue(arg(args, 1)), intValue(arg(args, 2))));
}

void EUExFileMgr::readNext(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsSuccessWithName(kCbReadNext, opId, kDataInt, kFailed);
    return;
  }
  // Repeated calls walk through the file, as each page starts where the last one ended. At the end
  // the answer is the absent page, and the position stays put.
  sendPage(kCbReadNext, opId, file->readNext(intValue(arg(args, 1))));
}

void EUExFileMgr::readPre(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 0));
  EUExFile* file = fileForOpId(arg(args, 0));
  if (file == nullptr) {
    jsSuccessWithName(kCbReadPre, opId, kDataInt, kFailed);
    return;
  }
  // The length should match the one used for the pages before, since the step back is worked out
  // from it as well as from the last page's size.
  sendPage(kCbReadPre, opId, file->readPre(intValue(arg(args, 1))));
}

void EUExFileMgr::getFileRealPath(const std::vector<std::string>& args) {
  // Only the path is resolved; whether anything exists there is not checked.
  sendPage(kCbGetFileRealPath, 0, resolvedPath(arg(args, 0), base::PathAccess::Read));
}

}  // namespace corvane
