#pragma once

#include <string>
#include <string_view>

namespace corvane::socket {

// Turns a stream of bytes arriving in blocks into UTF-8 text. A character
// whose bytes are split between two blocks comes out whole with the second
// block; bytes that can never be UTF-8 (a binary protocol, another
// encoding) each come out as U+FFFD, so that the rest of the block still
// reaches the page and the page can see that something was there.
class Utf8Stream {
 public:
  // The text of every character complete so far; the bytes of a character
  // still incomplete at the end are kept for the next block.
  std::string take(std::string_view bytes);
  // Ends the stream: a character left incomplete comes out as U+FFFD.
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace corvane::socket
