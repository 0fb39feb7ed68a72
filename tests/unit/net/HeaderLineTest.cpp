/*
 * Feeds a ResponseLine one raw header line per call, CRLF included, and checks what it has
 * gathered. One object can serve successive responses, so the second test sends a redirect and its
 * follow-up through the same instance.
 */
#include "net/HeaderLine.h"

#include <gtest/gtest.h>

namespace corvane::net {
namespace {

TEST(ResponseLineTest, ReadsContentRangeForms) {
  struct Case {
    const char* value;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> total;
  };
  const Case cases[] = {
      {"bytes 100-199/200", 100, 200},
      {"bytes */5000000000", std::nullopt, 5000000000},  // beyond 32 bits
      {"bytes 7-9/*", 7, std::nullopt},
      {"items 1-2/3", std::nullopt, std::nullopt},
      {"bytes x-9/10", std::nullopt, 10},
  };
  for (const auto& c : cases) {
    // A new object for each row, so that no range is left over from the row before.
    ResponseLine line;
    line.feed("HTTP/1.1 206 Partial Content\r\n");
    line.feed(std::string("Content-Range: ") + c.value + "\r\n");
    EXPECT_EQ(line.contentRangeStart(), c.start) << c.value;
    EXPECT_EQ(line.contentRangeTotal(), c.total) << c.value;
  }
}

TEST(ResponseLineTest, AStatusLineForgetsTheRedirectBeforeIt) {
  ResponseLine line;
  line.feed("HTTP/1.1 302 Found\r\n");
  line.feed("Location: /next\r\n");
  line.feed("Content-Length: 12\r\n");
  EXPECT_EQ(line.feed("\r\n"), ResponseLine::Step::End);
  EXPECT_TRUE(line.isFollowedRedirect());

  line.feed("HTTP/1.1 200 OK\r\n");
  line.feed("content-length: 6000000000\r\n");
  line.feed("\r\n");
  EXPECT_TRUE(line.complete());
  EXPECT_FALSE(line.isFollowedRedirect());
  EXPECT_EQ(line.status(), 200);
  // 6000000000 is above 2^32 = 4294967296, so a 32-bit length would not hold it; the lower-case
  // header name must be recognised too.
  EXPECT_EQ(line.contentLength(), 6000000000);
}

}  // namespace
}  // namespace corvane::net
