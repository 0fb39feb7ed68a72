/*
 * Shows pictures in a viewer, lets the user pick a photo from the library folder, and saves
 * pictures into that folder. Picking and saving both read the source picture and write it anew as
 * JPEG, first under a temporary ".part" name and then moved to a free final name, so a
 * half-written file does not appear under the final name. The viewer and the picker report back
 * through callbacks guarded by alive_, and viewerUp_ and pickerUp_ record what the destructor
 * still has to close.
 */
#include "plugins/image/EUExImagvAzazuzo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/camera/NumberedFiles.h"

namespace corvane {
namespace {

constexpr int kPlugin = 10;
constexpr int kPick = 1;
// open and save report their errors under this one number.
constexpr int kOpenOrSave = 2;
constexpr long long kSecondsFrom1970To2001 = 978307200;
// Picked photos are stored at the phone's smallest JPEG quality; pictures
// saved into the library keep theirs as far as JPEG can.
constexpr double kPickedQuality = 0.0;
constexpr double kLibraryQuality = 0.92;

const char* const kPictureExtensions[] = {".jpg", ".jpeg", ".png", ".gif",
                                          ".bmp", ".webp", ".tif", ".tiff"};

bool isPictureFile(const std::filesystem::directory_entry& entry) {
  // The error-code form makes an entry that cannot be examined count as no picture instead of
  // throwing.
  std::error_code error;
  if (!entry.is_regular_file(error)) {
    return false;
  }
  std::string extension = entry.path().extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), extension) !=
         std::end(kPictureExtensions);
}

bool isAddress(const std::string& item) {
  return item.starts_with("http://") || item.starts_with("https://");
}

int integerArgument(const std::string& text) {
  return opIdValue(text);
}

}  // namespace

std::string pickedPhotoStem(long long unixSeconds) {
  const long long since2001 = unixSeconds - kSecondsFrom1970To2001;
  // Keeps the last six digits of the seconds since 2001: 1234567 gives "234567" and 5 gives
  // "000005". The second modulo brings times before 2001 into range, so -1 gives 999999. Names
  // repeat after a million seconds, so callers need a free-name check.
  const long long lastSix = ((since2001 % 1000000) + 1000000) % 1000000;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06lld", lastSix);
  return digits;
}

EUExImagvAzazuzo::~EUExImagvAzazuzo() {
  if (meBrwView() == nullptr) {
    return;
  }
  // The flags limit the closing to screens this object put up and has not yet heard are closed.
  if (viewerUp_) {
    if (auto* viewer = meBrwView()->platform().imageViewer()) {
      viewer->close();
    }
  }
  if (pickerUp_) {
    if (auto* picker = meBrwView()->platform().photoPicker()) {
      picker->close();
    }
  }
}

const EUExImagvAzazuzo::MethodTable& EUExImagvAzazuzo::methodTable() {
  static const MethodTable table{
      {"open", &EUExImagvAzazuzo::open},
      {"pick", &EUExImagvAzazuzo::pick},
      {"save", &EUExImagvAzazuzo::save},
  };
  return table;
}

std::vector<std::string> EUExImagvAzazuzo::viewerImages(const std::string& list) {
  std::vector<std::string> images;
  size_t from = 0;
  // The "<=" gives the text after the last comma its turn, even when it is empty. Empty items are
  // skipped, so "a,,b," yields "a" and "b".
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) {
      comma = list.size();
    }
    const std::string item = list.substr(from, comma - from);
    from = comma + 1;
    if (item.empty()) {
      continue;
    }
    if (isAddress(item)) {
      images.push_back(item);
    } else if (auto path = absPath(item, base::PathAccess::Read)) {
      images.push_back(*path);
    } else {
      // An unreachable picture is left out, which moves the later ones down by one.
      warnArgument("the picture \"" + item + "\" cannot be reached");
    }
  }
  return images;
}

void EUExImagvAzazuzo::open(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::vector<std::string> images = viewerImages(arg(args, 0));
  if (images.empty()) {
    jsFailedWithOpId(0, kPlugin, kOpenOrSave, ErrorKind::BadArgument);
    return;
  }
  int start = 0;
  int flag = 0;
  // Start and flag count only when exactly three arguments are given; with two, the start index is
  // ignored.
  if (args.size() == 3) {
    start = integerArgument(args[1]);
    flag = integerArgument(args[2]);
  }
  // The index refers to the pictures kept, not to the list as given. If one of three was dropped,
  // index 2 is out of range and the viewer starts at the first.
  if (start < 0 || static_cast<size_t>(start) >= images.size()) {
    start = 0;
  }
  using Layout = platform::ImageViewerUi::Layout;
  // A lone picture gets the single layout whatever the flag says.
  const Layout layout = images.size() == 1 ? Layout::Single
                        : flag != 0        ? Layout::Pager
                                           : Layout::Grid;
  platform::ImageViewerUi* viewer = meBrwView()->platform().imageViewer();
  if (viewer == nullptr) {
    warnAuthor("corvane: zodImagvAzazuzo.open: this system cannot show pictures");
    return;
  }
  // Set before show(), so that a closing reported from inside it is not overwritten.
  viewerUp_ = true;
  std::weak_ptr<int> alive = alive_;
  viewer->show(images, static_cast<size_t>(start), layout, [this, alive] {
    if (!alive.expired()) {
      viewerUp_ = false;
    }
  });
}

// Needs a page view, which the callers check first. The configured folder wins over the system's
// pictures folder. The result is only a path; whether the folder exists is left to the callers.
std::optional<std::string> EUExImagvAzazuzo::libraryFolder() const {
  std::string folder = meBrwView()->mediaSettings().photoLibrary;
  platform::StillImages* images = meBrwView()->platform().stillImages();
  if (folder.empty() && images != nullptr) {
    folder = images->picturesFolder();
  }
  // Missing image support counts as no library even when a folder is configured. save and
  // storePicked rely on this when they use stillImages() without a null check.
  if (folder.empty() || images == nullptr) {
    warnAuthor(
        "corvane: zodImagvAzazuzo: there is no photo library (set photo_library in Info.json or "
        "CORVANE_PHOTO_LIBRARY)");
    return std::nullopt;
  }
  return folder;
}

void EUExImagvAzazuzo::pick(const std::vector<std::string>&) {
  if (meBrwView() == nullptr) {
    return;
  }
  platform::PhotoPickerUi* picker = meBrwView()->platform().photoPicker();
  const std::optional<std::string> folder = libraryFolder();
  std::error_code error;
  if (picker == nullptr || !folder || !std::filesystem::is_directory(*folder, error)) {
    // When there is no folder, libraryFolder has already warned.
    if (folder) {
      warnAuthor("corvane: zodImagvAzazuzo.pick: the photo library " + *folder +
                 " is no folder (set photo_library in Info.json or CORVANE_PHOTO_LIBRARY)");
    }
    jsFailedWithOpId(0, kPlugin, kPick, ErrorKind::NotSupported);
    return;
  }
  // Shared with the selection callback, which runs after this method has returned and must still
  // find the list that the index refers to.
  auto files = std::make_shared<std::vector<std::string>>();
  for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
    if (isPictureFile(entry)) {
      files->push_back(entry.path().string());
    }
  }
  // The file system gives entries in no particular order. Sorting has to come before show(), so
  // that the indexes match what the picker displays.
  std::sort(files->begin(), files->end());
  pickerUp_ = true;
  std::weak_ptr<int> alive = alive_;
  picker->show(
      *files,
      [this, alive, files](size_t index) {
        if (alive.expired()) {
          return;
        }
        pickerUp_ = false;
        // An index outside the list picks nothing, and the page gets no answer.
        if (index < files->size()) {
          storePicked((*files)[index]);
        }
      },
      [this, alive] {
        // Cancelling only clears the flag; the page is not told.
        if (!alive.expired()) {
          pickerUp_ = false;
        }
      });
}

void EUExImagvAzazuzo::storePicked(const std::string& file) {
  platform::StillImages* images = meBrwView()->platform().stillImages();
  std::string why;
  std::optional<platform::MediaFrame> picture = images->read(file, why);
  if (picture) {
    // Each widget has its own folder below "tmp", and a widget without an id uses "0".
    const std::filesystem::path folder = std::filesystem::path(BUtility::getDocumentsPath("tmp")) /
                                         meBrwView()->widgetAppId().value_or("0");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Two picks within a second would share the phone's name: the second
    // gets a name of its own instead of replacing the first.
    const std::filesystem::path target =
        media::freeFileName(folder, pickedPhotoStem(std::time(nullptr)), ".jpg");
    const std::filesystem::path part = target.string() + ".part";
    // The move runs only if the JPEG was written. If either step fails, the partial file is
    // removed and the page gets the failure below.
    if (images->writeJpeg(*picture, kPickedQuality, part.string(), why) &&
        media::moveWithoutReplacing(part, target)) {
      jsSuccessWithText("zodImagvAzazuzo.cbPick", 0, kDataText, target.string());
      return;
    }
    std::filesystem::remove(part, error);
  }
  warnAuthor("corvane: zodImagvAzazuzo.pick: the photo " + file + " was not stored (" + why + ")");
  jsFailedWithOpId(0, kPlugin, kPick, ErrorKind::SaveFailed);
}

void EUExImagvAzazuzo::save(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::string& given = arg(args, 0);
  if (given.empty()) {
    jsFailedWithOpId(0, kPlugin, kOpenOrSave, ErrorKind::BadArgument);
    return;
  }
  const int failed = errorCode(kPlugin, kOpenOrSave, ErrorKind::BadArgument);
  const std::string saveFailed(errorKindDescription(ErrorKind::SaveFailed));
  // A failure after this point reaches the page twice, as an error and as cbSave with 1; success
  // is cbSave with 0 alone. An empty argument, handled above, gives only the error.
  auto fail = [&](const std::string& why) {
    warnAuthor("corvane: zodImagvAzazuzo.save: " + why);
    jsFailedWithOpId(0, failed, saveFailed);
    jsSuccessWithName("zodImagvAzazuzo.cbSave", 0, kDataInt, 1);
  };
  platform::StillImages* images = meBrwView()->platform().stillImages();
  const std::optional<std::string> path = absPath(given, base::PathAccess::Read);
  if (!path) {
    fail("\"" + given + "\" cannot be reached");
    return;
  }
  // Has to come before images is used, because a folder is returned only when image support
  // exists.
  std::optional<std::string> folder = libraryFolder();
  if (!folder) {
    fail("there is no photo library");
    return;
  }
  std::string why;
  std::optional<platform::MediaFrame> picture = images->read(*path, why);
  if (!picture) {
    fail(*path + " is no picture (" + why + ")");
    return;
  }
  std::error_code error;
  // Unlike pick, which refuses a missing library folder, saving creates it. An error here is not
  // checked, since the write below would then fail and report it.
  std::filesystem::create_directories(*folder, error);
  const std::filesystem::path target =
      media::freeFileName(*folder, std::filesystem::path(*path).stem().string(), ".jpg");
  const std::filesystem::path part = target.string() + ".part";
  if (!images->writeJpeg(*picture, kLibraryQuality, part.string(), why) ||
      !media::moveWithoutReplacing(part, target)) {
    std::filesystem::remove(part, error);
    fail("the picture was not stored in " + *folder + " (" + why + ")");
    return;
  }
  jsSuccessWithName("zodImagvAzazuzo.cbSave", 0, kDataInt, 0);
}

}  // namespace corvane
