// The engine log "tmp/log.txt" under the home folder.
#include "base/EngineLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/BUtility.h"

namespace corvane {

namespace base {

std::string formatLogLine(std::string_view text, const std::tm& localTime) {
  char stamp[32];
  // "%I" keeps the 12-hour clock readers of this log have always seen.
  size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %I:%M:%S", &localTime);
  std::string line(stamp, length);
  line += ":  ";
  line += text;
  line += "\r\n";
  return line;
}

}  // namespace base

void BUtility::writeLog(const std::string& text) {
  const std::string home = homePath();
  // Without a home folder the path would name the system's own /tmp.
  if (home.empty()) {
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) {
    return;
  }
  const std::string line = base::formatLogLine(text, local);

  const std::filesystem::path folder = std::filesystem::path(home) / "tmp";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string file = (folder / "log.txt").string();
  // One append-mode write keeps each line whole at the end of the file.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;
  }
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  ::close(fd);
}

}  // namespace corvane
