/*
 * Maps page calls to uploaders held under their opId, and turns what they report into onStatus
 * calls in the page. createUploader must come first; uploadFile then resolves the path, may
 * replace a picture by a re-encoded copy, and hands the result to the EUExFormFile. That object
 * calls back here for its text limit, warnings and status, and finally has itself removed through
 * forget. After that the opId is free, and another upload needs a new createUploader.
 */
#include "plugins/uploader/EUExUploaderMgr.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "net/TextLimit.h"
#include "platform/Platform.h"
#include "plugins/uploader/UploadImage.h"

namespace corvane {

namespace {

constexpr int kPluginNumber = 20;
constexpr int kCreateMethod = 1;
constexpr int kUploadMethod = 2;
constexpr const char* kPhotoLibraryPrefix = "assets-library";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 can be as plain char.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares lower case only, so the caller lowers the name first: "IMG.JPG" is recognised as
// "img.jpg".
bool isPicture(const std::string& name) {
  return name.ends_with("png") || name.ends_with("jpg") || name.ends_with("jpeg");
}

}  // namespace

EUExUploaderMgr::~EUExUploaderMgr() {
  // Uploaders hold a plain pointer to this manager, so they are destroyed while it is still whole.
  clean();
}

// Each value is the index of the opId among the method's arguments, and must follow any change in
// their order.
const EUExUploaderMgr::OpIdArguments& EUExUploaderMgr::opIdArguments() {
  static const OpIdArguments table{
      {"createUploader", 0},
      {"uploadFile", 0},
      {"closeUploader", 0},
  };
  return table;
}

const EUExUploaderMgr::MethodTable& EUExUploaderMgr::methodTable() {
  static const MethodTable table{
      {"createUploader", &EUExUploaderMgr::createUploader},
      {"uploadFile", &EUExUploaderMgr::uploadFile},
      {"closeUploader", &EUExUploaderMgr::closeUploader},
  };
  return table;
}

void EUExUploaderMgr::createUploader(const std::vector<std::string>& args) {
  const std::string& opId = arg(args, 0);
  const std::string& url = arg(args, 1);
  // Tested before the address, so an opId in use answers 1 even when the url is bad too. A bad url
  // is reported as an error instead and creates nothing.
  if (formDict.count(opId) != 0) {
    jsSuccessWithName("zodUploaderMgr.cbCreateUploader", opIdValue(opId), kDataInt, 1);
    return;
  }
  // Secure addresses are taken as well as plain ones: refusing them would
  // leave pages only the choice of sending files in clear text.
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    warnArgument("\"" + url + "\" is not an http or https address");
    jsFailedWithOpId(0, kPluginNumber, kCreateMethod, ErrorKind::BadArgument);
    return;
  }
  formDict[opId] = std::make_unique<EUExFormFile>(this, opId, url);
  jsSuccessWithName("zodUploaderMgr.cbCreateUploader", opIdValue(opId), kDataInt, 0);
}

void EUExUploaderMgr::uploadFile(const std::vector<std::string>& args) {
  const std::string& given = arg(args, 1);
  if (given.starts_with(kPhotoLibraryPrefix)) {
    // There is no photo library to deliver the asset: as when the library
    // cannot deliver it, nothing is sent and no event follows.
    return;
  }
  // A path that cannot be resolved becomes an empty string, which upload treats as a missing file
  // on its first call.
  const auto resolved = absPath(given, base::PathAccess::Read);
  const std::string path =
      resolved ? prepareFile(*resolved, opIdValue(arg(args, 3))) : std::string();
  auto it = formDict.find(arg(args, 0));
  if (it == formDict.end()) {
    warnArgument("no uploader was created under the opId \"" + arg(args, 0) + "\"");
    jsFailedWithOpId(0, kPluginNumber, kUploadMethod, ErrorKind::FileNotOpen);
    return;
  }
  // Only a missing file is reported here. A started upload speaks through onStatus, and a call
  // that merely replaced the path gets no event.
  const auto accepted = it->second->upload(path, arg(args, 2), meBrwView()->platform().cookieJar());
  if (accepted == EUExFormFile::Accepted::FileMissing) {
    jsFailedWithOpId(0, kPluginNumber, kUploadMethod, ErrorKind::FileMissing);
  }
}

// Preparation never fails an upload: when re-encoding or writing does not work, the original path
// is returned. The copy keeps the lowered name, so "Photo.PNG" with quality 2 is sent from
// "imgtemp/photo.png" although its content is now JPEG.
std::string EUExUploaderMgr::prepareFile(const std::string& path, int quality) {
  const std::string name = lowered(std::filesystem::path(path).filename().string());
  if (quality <= 0 || !isPicture(name)) {
    return path;
  }
  const auto jpeg = reencodeForUpload(path, quality);
  if (!jpeg) {
    return path;
  }
  const std::filesystem::path folder = BUtility::getDocumentsPath("imgtemp");
  std::error_code ec;
  // The error code is not examined, because a folder that could not be made shows as a failed
  // write below, which falls back to the original.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path temporary = folder / name;
  std::filesystem::remove(temporary, ec);
  return base::writeFileAtomically(temporary, *jpeg) ? temporary.string() : path;
}

void EUExUploaderMgr::closeUploader(const std::vector<std::string>& args) {
  // Destroying the uploader is what cancels its request; an unknown opId changes nothing.
  formDict.erase(arg(args, 0));
}

void EUExUploaderMgr::clean() {
  formDict.clear();
}

void EUExUploaderMgr::sendStatus(const std::string& opId, std::int64_t fileSize, int percent,
                                 const std::string& text, int status) {
  // The text goes between single quotes unchanged, so the caller must escape it: onDone does so
  // with the server's answer, and the other reports pass an empty text.
  evaluateInView("if(zodUploaderMgr.onStatus!=null){zodUploaderMgr.onStatus(" +
                 std::to_string(opIdValue(opId)) + "," + std::to_string(fileSize) + "," +
                 std::to_string(percent) + ",'" + text + "'," + std::to_string(status) + ")}");
}

void EUExUploaderMgr::warnErrorStatus(const std::string& opId, const std::string& url,
                                      long status) {
  if (status >= 400) {
    warnAuthor("corvane: zodUploaderMgr upload " + opId + " to " + url +
               " was answered with the HTTP status " + std::to_string(status));
  }
}

std::uint64_t EUExUploaderMgr::httpTextLimit() const {
  // The result is in bytes, as onAnswer compares it with string sizes; the default is given in
  // mebibytes and is multiplied here.
  return meBrwView() != nullptr ? meBrwView()->httpTextLimit()
                                : net::kDefaultHttpTextLimitMb * kMebibyte;
}

void EUExUploaderMgr::warnAnswerTooLarge(const std::string& opId, const std::string& url,
                                         std::uint64_t limit) {
  warnAuthor("corvane: zodUploaderMgr upload " + opId + " to " + url +
             " was stopped: " + net::answerTooLargeReason(limit));
}

// Runs inside a callback of the very uploader it destroys, so the caller must return without
// touching its members.
void EUExUploaderMgr::forget(const std::string& opId) {
  const std::string key = opId;  // `opId` may belong to the uploader erased
  formDict.erase(key);
}

}  // namespace corvane
