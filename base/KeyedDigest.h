#pragma once

#include <string>
#include <string_view>

namespace corvane::base {

// HMAC-SHA-256 of `text` under `key`, as 64 lowercase hex digits. Without
// the key nobody can tell which texts two digests came from, so identifiers
// made from one secret stay unrelated to each other.
std::string keyedDigest(std::string_view key, std::string_view text);

}  // namespace corvane::base
