#include "app/AuthorPaths.h"

#include <cstdio>

namespace corvane {

namespace {

// A path as WebKit writes it in a file address: the bytes a URL's path
// cannot hold as they are (controls, space, non-ASCII and " # < > ? ` { })
// percent-escaped.
std::string urlPathOf(const std::string& path) {
  std::string url;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f ||
        std::string_view("\"#<>?`{}").find(c) != std::string_view::npos) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      url += escaped;
    } else {
      url += c;
    }
  }
  return url;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) {
    return;
  }
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

AuthorPaths::AuthorPaths(const std::filesystem::path& engineCopy,
                         const std::filesystem::path& authorFolder)
    : fileUrlPrefix_("file://" + urlPathOf(engineCopy.string()) + "/"),
      plainUrlPrefix_("file://" + engineCopy.string() + "/"),
      pathPrefix_(engineCopy.string() + "/"),
      authorPrefix_(authorFolder.string() + "/") {}

std::string AuthorPaths::authorText(std::string_view text) const {
  std::string result(text);
  // Nothing to do for a run whose widget is where the author keeps it.
  if (pathPrefix_ == authorPrefix_) {
    return result;
  }
  replaceAll(result, fileUrlPrefix_, authorPrefix_);
  replaceAll(result, plainUrlPrefix_, authorPrefix_);
  replaceAll(result, pathPrefix_, authorPrefix_);
  return result;
}

}  // namespace corvane
