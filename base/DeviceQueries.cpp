// Device, screen, memory and disk queries, answered from the facts the
// caller passes in and from /proc and statvfs.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <system_error>

#include "base/BUtility.h"

namespace corvane {

namespace {

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
// What the memory queries answer when the system cannot tell.
constexpr double kUnknownMemory = 2147483647.0;

}  // namespace

std::string BUtility::platform(const std::string& model) {
  return model;
}

std::string BUtility::getDeviceVer(const std::string& model) {
  return model;
}

int BUtility::getScreenWidth(int screenWidth) {
  return screenWidth;
}

// The status bar's share is taken off, so a height of 480 with a bar of 20 gives 460.
int BUtility::getScreenHeight(int screenHeight, int statusBarHeight) {
  return screenHeight - statusBarHeight;
}

std::string BUtility::getScreenWAndH(int screenWidth, int screenHeight) {
  return std::to_string(screenWidth) + "*" + std::to_string(screenHeight);
}

double BUtility::getSystemVersion(const std::string& systemVersion) {
  // "6.1.3" reads as 6.1; only the first three characters count.
  const std::string head = systemVersion.substr(0, 3);
  std::istringstream in(head);
  // The classic locale makes "." the decimal point whatever global locale is set. Text that does
  // not begin with a number fails to parse and gives 0.
  in.imbue(std::locale::classic());
  double version = 0;
  if (!(in >> version)) {
    return 0;
  }
  return version;
}

bool BUtility::isSimulator(const std::string& model) {
  return model == "iPhone Simulator" || model == "iPad Simulator";
}

// One sign is enough: the tablet idiom, a width of exactly 768, or a model name beginning with
// "iPad", which takes in "iPad Simulator" too.
bool BUtility::isIpad(bool tabletIdiom, int screenWidth, const std::string& model) {
  return tabletIdiom || getScreenWidth(screenWidth) == 768 || model.starts_with("iPad");
}

std::string BUtility::getDeviceIdentifyNo(const std::string& deviceIdentifier) {
  return deviceIdentifier;
}

bool BUtility::isValidateOrientation(int orientation) {
  return orientation >= 1 && orientation <= 4;
}

bool BUtility::isPhoneNumber(const std::string& text) {
  static const std::regex pattern("^((13[0-9])|(15[^4,\\D])|(18[0,5-9]))\\d{8}$");
  return std::regex_match(text, pattern);
}

// Answers 1 for a folder, 0 for another existing item and -1 when nothing is there or it cannot be
// examined. Don't test the result as a bool, since -1 counts as true.
int BUtility::fileisDirectoy(const std::string& path) {
  std::error_code error;
  // The item itself is described: a link to a folder is not a folder.
  std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) {
    return -1;
  }
  return std::filesystem::is_directory(status) ? 1 : 0;
}

// The result is the offset just after the last match: '/' in "a/b/c" is found at 3 and gives 4,
// where "c" starts. No match gives the largest int, not -1.
int BUtility::lastIndexOf(const std::string& text, char ch) {
  size_t at = text.rfind(ch);
  // The upper bound keeps at + 1 within int.
  if (at == std::string::npos || at >= static_cast<size_t>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<int>(at + 1);
}

double BUtility::usedMemory() {
  // statm: total size, then resident size, both in pages.
  std::ifstream statm("/proc/self/statm");
  unsigned long long totalPages = 0;
  unsigned long long residentPages = 0;
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (!(statm >> totalPages >> residentPages) || pageSize <= 0) {
    return kUnknownMemory;
  }
  // Pages become bytes, then megabytes: 2560 resident pages of 4096 bytes give 10.
  return static_cast<double>(residentPages) * static_cast<double>(pageSize) / kBytesPerMegabyte;
}

double BUtility::availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  unsigned long long kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes) {
    // Takes the rest of the line, usually " kB", so that the next read starts at a key; lines
    // without a unit work as well.
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      return static_cast<double>(kilobytes) / 1024.0;
    }
  }
  return kUnknownMemory;
}

double BUtility::freeDiskSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) {
    return -1;
  }
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both become
  // double before multiplying, so the product cannot overflow an integer. Failure gives -1 here,
  // not kUnknownMemory.
  return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize) /
         kBytesPerMegabyte;
}

}  // namespace corvane
