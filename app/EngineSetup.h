#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/CommandLine.h"
#include "archive/ExtractLimits.h"
#include "net/TextLimit.h"
#include "platform/MediaPipelines.h"

namespace corvane {

// The folders and build settings one run of the engine uses.
struct EngineSetup {
  std::filesystem::path home;    // "Documents", "tmp", "Library"
  std::filesystem::path cache;   // caches the engine may lose (WebKit's)
  std::filesystem::path bundle;  // the resource folder this run reads
  std::string engineVersion;
  std::string fileKey;
  std::string devMode = "NO";
  // The most an unpacked archive may expand to, in MiB.
  std::uint64_t unzipLimitMb = kDefaultUnzipLimitMb;
  // The most response text a request brings into memory for a page, in MiB.
  std::uint64_t httpTextLimitMb = net::kDefaultHttpTextLimitMb;
  // Camera, microphone, sound output and photo folder: "camera_source",
  // "audio_source", "audio_sink" and "photo_library" in Info.json, each
  // overridden by its CORVANE_ environment variable.
  platform::MediaSettings media;
  std::string applicationId;  // one running engine per widget and home folder
  // The XMPP service domain of chat addresses; empty: the server's host.
  std::string jabberDomain;
  // Where the phone's services come from on Linux: each an information-file
  // key with an environment variable over it.
  // "contacts_file" / CORVANE_CONTACTS_FILE: the address book, a vCard
  // file; a relative path lies in the home folder.
  std::filesystem::path contactsFile;
  // "gpsd_address" / CORVANE_GPSD: gpsd's "host:port".
  std::string gpsdAddress = "127.0.0.1:2947";
  // "iio_root" / CORVANE_IIO_ROOT: the folder of the kernel's IIO devices.
  std::filesystem::path iioRoot = "/sys/bus/iio/devices";
  // "geocoder_url" / CORVANE_GEOCODER_URL: a reverse geocoding service of
  // the Nominatim kind; empty for none.
  std::string geocoderUrl;
};

struct SetupError {
  std::string message;
};

struct RunFolders;

// Checks the folders the command line names and prepares the home folder,
// before anything starts; the folders of the run (see runFolders).
std::variant<RunFolders, SetupError> checkRunOptions(const RunOptions& options,
                                                     const std::filesystem::path& builtBundle);

// Checks the command line's folders and prepares the run: the home folder
// with its subfolders, and the bundle this run reads, which is the built
// bundle with its "widget" folder replaced by `options.widgetDir` when given.
std::variant<EngineSetup, SetupError> prepareEngine(const RunOptions& options,
                                                    const std::filesystem::path& builtBundle);

}  // namespace corvane
