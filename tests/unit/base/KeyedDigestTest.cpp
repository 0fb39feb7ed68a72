/*
 * Compares keyedDigest, which returns lowercase hexadecimal text, with known HMAC-SHA-256 results.
 */
#include "base/KeyedDigest.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::base {
namespace {

// The published HMAC-SHA-256 test cases of RFC 4231 (2 and 6).
TEST(KeyedDigest, MatchesThePublishedTestVectors) {
  EXPECT_EQ(keyedDigest("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // At 131 bytes the key exceeds the 64-byte block of SHA-256, so it takes the path where the key
  // is hashed first.
  EXPECT_EQ(keyedDigest(std::string(131, '\xaa'),
                        "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

}  // namespace
}  // namespace corvane::base
