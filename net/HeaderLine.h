#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::net {

// Reads the head of one HTTP response line by line, as curl hands the lines
// over: the status line, the header fields, then an empty line.
class ResponseLine {
 public:
  enum class Step { StatusLine, HeaderField, End, Other };

  // Takes one line (with or without its line end). A status line starts a
  // new response and forgets the previous one's fields.
  Step feed(std::string_view line);

  long status() const { return status_; }
  bool complete() const { return complete_; }
  // 1xx: another head follows.
  bool isInterim() const { return status_ >= 100 && status_ < 200; }
  // A redirect that names its target; the client follows it.
  bool isFollowedRedirect() const { return status_ >= 300 && status_ < 400 && hasLocation_; }
  std::optional<std::int64_t> contentLength() const { return contentLength_; }
  // From "Content-Range: bytes first-last/total" or "bytes */total".
  std::optional<std::int64_t> contentRangeStart() const { return rangeStart_; }
  std::optional<std::int64_t> contentRangeTotal() const { return rangeTotal_; }
  // The last header field read: its name in lower case, its value trimmed.
  const std::string& lastName() const { return lastName_; }
  const std::string& lastValue() const { return lastValue_; }

 private:
  void readContentRange(std::string_view value);

  long status_ = 0;
  bool complete_ = false;
  bool hasLocation_ = false;
  std::optional<std::int64_t> contentLength_;
  std::optional<std::int64_t> rangeStart_;
  std::optional<std::int64_t> rangeTotal_;
  std::string lastName_;
  std::string lastValue_;
};

}  // namespace corvane::net
