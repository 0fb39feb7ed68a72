#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class EUExAction;

// An RGBA colour with components 0..1.
struct RgbaColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const RgbaColor&) const = default;
};

// The engine's stateless utilities. The only process-wide values are the
// folders fixed at start-up, the development-mode flag and the file key, all
// set before any page exists. Device facts and reachability are values the
// caller reads from its platform and passes in: nothing here looks up.
class BUtility {
 public:
  BUtility() = delete;

  // --- Process-wide values, set once at start-up -------------------------
  // Fixes the documents path (the home folder's "Documents").
  static void setQuorelDocument(const std::filesystem::path& documentsPath);
  // The application home folder, holding "Documents", "tmp" and "Library".
  static void setHomePath(const std::filesystem::path& homePath);
  // The bundle's resource folder ("<Name>.app").
  static void setResourcePath(const std::filesystem::path& resourcePath);
  // True exactly when `flag` is "YES".
  static void setQuorelDevMode(const std::string& flag);
  static bool isDevMode();

  // --- Paths and URLs ------------------------------------------------------
  static std::string getDocumentsPath(const std::string& name);
  static std::string getResPath(const std::string& name);
  static std::string homePath();
  // The platform's temporary folder: the home folder's "tmp".
  static std::string tmpPath();
  static std::optional<std::string> makeUrl(const std::optional<std::string>& base,
                                            const std::optional<std::string>& relative);
  // Text as a URL: a plain path (or "file://" + path) becomes a file URL.
  static std::string stringToUrl(const std::string& text);
  static std::string makeSpecUrl(const std::string& url);
  static EUExAction convertToAction(const std::string& url);

  // --- Script text ---------------------------------------------------------
  // Escapes bytes for a single-quoted script string literal; absent for an
  // empty input or input that is not UTF-8.
  static std::optional<std::string> getTransferredString(std::string_view bytes);
  // The same, appended to `out`; false (and `out` as it was) when `bytes`
  // is not UTF-8. Empty text appends nothing and succeeds.
  static bool appendTransferredString(std::string& out, std::string_view bytes);
  // Percent-decoding as UTF-8; absent when the result is not UTF-8.
  static std::optional<std::string> unescapePercent(std::string_view text);

  // --- Colours -------------------------------------------------------------
  // Red, green, blue, alpha bytes.
  static std::array<std::uint8_t, 4> bgColorFromNSString(const std::optional<std::string>& text);
  static RgbaColor colorWithHexString(const std::string& text);

  // --- Engine log ------------------------------------------------------------
  static void writeLog(const std::string& text);

  // --- Device and system -----------------------------------------------------
  // Whether the default route is reachable without setting up a connection.
  static bool isConnected(bool defaultRouteReachable);
  // The hardware model identifier.
  static std::string platform(const std::string& model);
  static std::string getDeviceVer(const std::string& model);
  // The application frame (the screen less the status bar), in points.
  static int getScreenWidth(int screenWidth);
  static int getScreenHeight(int screenHeight, int statusBarHeight);
  // The whole screen, "width*height".
  static std::string getScreenWAndH(int screenWidth, int screenHeight);
  static double getSystemVersion(const std::string& systemVersion);
  static bool isSimulator(const std::string& model);
  static bool isIpad(bool tabletIdiom, int screenWidth, const std::string& model);
  static std::string getDeviceIdentifyNo(const std::string& deviceIdentifier);
  static bool isValidateOrientation(int orientation);
  static bool isPhoneNumber(const std::string& text);
  static int fileisDirectoy(const std::string& path);
  static int lastIndexOf(const std::string& text, char ch);
  static double usedMemory();
  static double availableMemory();
  // Free space of the file system holding `path`, in megabytes (negative on failure).
  static double freeDiskSpace(const std::string& path);

  // --- File encryption ---------------------------------------------------------
  // The key string of the bundle's encrypted files (a build setting).
  static void setFileKey(const std::string& key);
  static std::optional<std::string> AESDecryptFile(const std::string& path);
  static bool AESEncryptFile(const std::string& path, const std::string& target);
};

}  // namespace corvane
