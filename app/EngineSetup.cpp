/*
 * Turns the command line, the built bundle and the environment into the EngineSetup of one run, or
 * into a SetupError with a message. prepareEngine drives it: it checks the bundle, lets
 * checkRunOptions choose the folders and create the home, links a bundle for this run inside that
 * home, and only then reads Info.json. Settings are layered as default, Info.json, environment
 * variable, so a later layer wins where its value is usable. The steps before Info.json already
 * write to disk, so an error there leaves the home folder and the linked bundle in place.
 */
#include "app/EngineSetup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "app/ApplicationId.h"
#include "app/HomeFolders.h"
#include "base/AtomicFile.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Creating a folder that already exists is no error, so a second run with the same home passes
// straight through. A plain file in the place of one of the three folders ends in the error.
std::optional<SetupError> prepareHome(const fs::path& home) {
  std::error_code ec;
  for (const char* sub : {"Documents", "tmp", "Library"}) {
    fs::create_directories(home / sub, ec);
    if (ec) {
      return SetupError{"cannot use the home folder " + home.string() + ": " + ec.message()};
    }
  }
  // create_directories also succeeds on an existing folder that belongs to someone else, so the
  // permissions are asked for separately. X_OK on a folder is the right to reach the entries
  // inside it.
  if (::access(home.c_str(), R_OK | W_OK | X_OK) != 0 ||
      ::access((home / "Documents").c_str(), R_OK | W_OK | X_OK) != 0) {
    return SetupError{"cannot use the home folder " + home.string() +
                      ": not readable and writable"};
  }
  return std::nullopt;
}

// The run's bundle: links to the built bundle's entries, with "widget"
// pointing at the chosen main widget folder. Links keep the bundle's files
// where they are while the engine sees one resource folder.
std::optional<SetupError> linkRunBundle(const fs::path& runBundle, const fs::path& builtBundle,
                                        const fs::path& widgetDir) {
  std::error_code ec;
  // Deleting the last run's folder removes the links in it, not what they point to: remove_all
  // does not follow symbolic links. Entries that could not be deleted would make create_symlink
  // below fail, because it never replaces a name that exists.
  fs::remove_all(runBundle, ec);
  fs::create_directories(runBundle, ec);
  if (ec) {
    return SetupError{"cannot prepare " + runBundle.string() + ": " + ec.message()};
  }
  for (fs::directory_iterator it(builtBundle, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename();
    // The built bundle's own widget is left out because the name "widget" is linked last, to the
    // chosen folder. Linking both would fail on the second.
    if (name == "widget") {
      continue;
    }
    fs::create_symlink(it->path(), runBundle / name, ec);
    if (ec) {
      return SetupError{"cannot prepare " + runBundle.string() + ": " + ec.message()};
    }
  }
  fs::create_directory_symlink(widgetDir, runBundle / "widget", ec);
  if (ec) {
    return SetupError{"cannot prepare " + runBundle.string() + ": " + ec.message()};
  }
  return std::nullopt;
}

// A size limit in MiB: the environment's value over the information
// file's, each used only when it is a whole number above zero. A limit of
// zero would refuse everything it guards, which nobody means.
std::uint64_t limitMbOf(const nlohmann::json& infoValue, const char* environment,
                        std::uint64_t fallback) {
  // The largest limit that can still be multiplied by kMebibyte without overflowing 64 bits.
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max() / kMebibyte;
  std::uint64_t limit = fallback;
  // A missing key arrives here as a JSON null. Like a text, a negative number or a fraction, it is
  // not an unsigned number and leaves the fallback standing.
  if (infoValue.is_number_unsigned() && infoValue.get<std::uint64_t>() > 0) {
    limit = infoValue.get<std::uint64_t>();
  }
  const std::string_view text = environment != nullptr ? environment : "";
  // strtoull alone would skip leading blanks and take "-1" as a huge number, so nothing but digits
  // gets through. With 500 in the information file, "12" gives 12, while "12MB" or "0" leaves 500.
  if (!text.empty() &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // strtoull reports an overflow only through errno, which it does not reset on success. A
    // number too large for 64 bits is then ignored rather than cut down.
    errno = 0;
    const unsigned long long value = std::strtoull(environment, nullptr, 10);
    if (errno == 0 && value > 0) {
      limit = value;
    }
  }
  return std::min(limit, kMost);
}

}  // namespace

namespace {

// A text setting: the environment variable when set and not empty, else
// the information file's key when it holds a text, else `fallback`.
std::string textSetting(const nlohmann::json& info, const char* key, const char* variable,
                        const std::string& fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
    return value;
  }
  // An empty text in the information file counts as a value here and wins over the fallback,
  // whereas an empty environment variable does not.
  if (auto it = info.find(key); it != info.end() && it->is_string()) {
    return it->get<std::string>();
  }
  return fallback;
}

// Needs setup.home to be set already, since the contacts paths are built on it. The defaults of
// EngineSetup are passed in as fallbacks, so they are written down in one place.
void readServiceSettings(const nlohmann::json& info, EngineSetup& setup) {
  const fs::path defaultContacts = setup.home / "Library" / "Contacts" / "contacts.vcf";
  fs::path contacts = textSetting(info, "contacts_file", "CORVANE_CONTACTS_FILE", "");
  if (contacts.empty()) {
    contacts = defaultContacts;
  } else if (contacts.is_relative()) {
    // A relative path is taken from the home folder, not from the working directory: "book.vcf"
    // becomes <home>/book.vcf, whether it came from the variable or from the file.
    contacts = setup.home / contacts;
  }
  setup.contactsFile = contacts;
  setup.gpsdAddress = textSetting(info, "gpsd_address", "CORVANE_GPSD", setup.gpsdAddress);
  setup.iioRoot = textSetting(info, "iio_root", "CORVANE_IIO_ROOT", setup.iioRoot.string());
  setup.geocoderUrl = textSetting(info, "geocoder_url", "CORVANE_GEOCODER_URL", "");
}

}  // namespace

// The widget folder is checked first and the home created last, so a mistyped widget path is
// reported without leaving a new home folder behind.
std::variant<RunFolders, SetupError> checkRunOptions(const RunOptions& options,
                                                     const fs::path& builtBundle) {
  std::error_code ec;
  if (options.widgetDir) {
    if (!fs::is_directory(*options.widgetDir, ec)) {
      return SetupError{"no widget folder at " + *options.widgetDir};
    }
    if (!fs::is_regular_file(fs::path(*options.widgetDir) / "config.xml", ec)) {
      return SetupError{"the folder " + *options.widgetDir + " has no config.xml"};
    }
  }
  // runFolders may read the widget's config.xml for the app id. Its error is passed on unchanged
  // by the return at the end, and no folder is created then.
  auto folders = runFolders(options, builtBundle);
  if (const auto* found = std::get_if<RunFolders>(&folders)) {
    // Only the home is created here; the cache folder is just named.
    if (auto error = prepareHome(found->home)) {
      return *error;
    }
  }
  return folders;
}

namespace {

// A text setting of Info.json that the environment overrides; an empty or
// non-text value keeps what `value` held.
void readMediaSetting(const nlohmann::json& info, const char* key, const char* environment,
                      std::string& value) {
  if (auto found = info.find(key);
      found != info.end() && found->is_string() && !found->get<std::string>().empty()) {
    value = found->get<std::string>();
  }
  if (const char* given = std::getenv(environment); given != nullptr && *given != '\0') {
    value = given;
  }
}

}  // namespace

// The order matters: the folders must be settled before the bundle is linked into the home, and
// Info.json must be known to be an object before any setting is read from it.
std::variant<EngineSetup, SetupError> prepareEngine(const RunOptions& options,
                                                    const fs::path& builtBundle) {
  std::error_code ec;
  if (!fs::is_directory(builtBundle, ec) || !fs::exists(builtBundle / "Info.json", ec)) {
    return SetupError{"the engine's bundle is missing at " + builtBundle.string() +
                      " (build the engine first)"};
  }
  auto folders = checkRunOptions(options, builtBundle);
  if (auto* error = std::get_if<SetupError>(&folders)) {
    return *error;
  }
  const fs::path widgetDir = mainWidgetFolder(options, builtBundle);

  EngineSetup setup;
  setup.home = std::get<RunFolders>(folders).home;
  setup.cache = std::get<RunFolders>(folders).cache;
  // Made from both the widget folder and the home.
  setup.applicationId = applicationIdForRun(widgetDir, setup.home);
  // The folder name ends in ".app": the file manager reports bundle paths
  // relative to it.
  setup.bundle = setup.home / "Library" / "Corvane.app";
  // The links need the bundle's absolute path, because a relative link target is resolved from the
  // folder that holds the link, not from the working directory.
  if (auto error = linkRunBundle(setup.bundle, fs::canonical(builtBundle, ec), widgetDir)) {
    return *error;
  }

  auto info = base::readWholeFile(builtBundle / "Info.json");
  // With exceptions off, malformed text gives a discarded value. A file that could not be read is
  // parsed as empty text and ends the same way, so the one is_object test catches both, and also a
  // file holding, say, an array.
  auto parsed = nlohmann::json::parse(info.value_or(""), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    return SetupError{"the bundle's Info.json cannot be read"};
  }
  setup.engineVersion = parsed.value("corvane_version", "");
  setup.fileKey = parsed.value("file_key", "");
  setup.devMode = parsed.value("dev_mode", "NO");
  if (const char* key = std::getenv("CORVANE_FILE_KEY"); key != nullptr && *key != '\0') {
    setup.fileKey = key;
  }
  if (const char* dev = std::getenv("CORVANE_DEV_MODE"); dev != nullptr && *dev != '\0') {
    setup.devMode = dev;
  }
  // The author asked for it on this run's command line: nothing overrides it.
  if (options.dev) {
    setup.devMode = "YES";
  }
  // A value that is not a text is passed over, and the domain stays empty unless the variable
  // below sets it.
  if (const auto domain = parsed.find("jabber_domain");
      domain != parsed.end() && domain->is_string()) {
    setup.jabberDomain = domain->get<std::string>();
  }
  if (const char* domain = std::getenv("CORVANE_JABBER_DOMAIN");
      domain != nullptr && *domain != '\0') {
    setup.jabberDomain = domain;
  }
  setup.unzipLimitMb = limitMbOf(parsed.value("unzip_limit_mb", nlohmann::json()),
                                 std::getenv("CORVANE_UNZIP_LIMIT_MB"), kDefaultUnzipLimitMb);
  setup.httpTextLimitMb =
      limitMbOf(parsed.value("http_text_limit_mb", nlohmann::json()),
                std::getenv("CORVANE_HTTP_TEXT_LIMIT_MB"), net::kDefaultHttpTextLimitMb);
  readServiceSettings(parsed, setup);
  // Each call may leave its field untouched, so the defaults of MediaSettings hold for whatever
  // neither Info.json nor the environment names.
  readMediaSetting(parsed, "camera_source", "CORVANE_CAMERA_SOURCE", setup.media.cameraSource);
  readMediaSetting(parsed, "audio_source", "CORVANE_AUDIO_SOURCE", setup.media.audioSource);
  readMediaSetting(parsed, "audio_sink", "CORVANE_AUDIO_SINK", setup.media.audioSink);
  readMediaSetting(parsed, "photo_library", "CORVANE_PHOTO_LIBRARY", setup.media.photoLibrary);
  return setup;
}

}  // namespace corvane
