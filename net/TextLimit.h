#pragma once

#include <cstdint>
#include <string>

namespace corvane::net {

// The default most response text, in MiB, a plugin keeps in memory to hand
// to a page; the bundle's information file may set another
// ("http_text_limit_mb").
inline constexpr std::uint64_t kDefaultHttpTextLimitMb = 64;

// Why a request was stopped, for the page's console: "its answer is larger
// than 64 MiB (the Info.json setting http_text_limit_mb)".
std::string answerTooLargeReason(std::uint64_t limitBytes);

}  // namespace corvane::net
