#include "net/TextLimit.h"

namespace corvane::net {

std::string answerTooLargeReason(std::uint64_t limitBytes) {
  constexpr std::uint64_t kMebibyte = 1024 * 1024;
  // The setting is given in MiB; a limit set another way (tests) is told
  // in bytes rather than rounded.
  const std::string size = limitBytes % kMebibyte == 0
                               ? std::to_string(limitBytes / kMebibyte) + " MiB"
                               : std::to_string(limitBytes) + " bytes";
  return "its answer is larger than " + size + " (the Info.json setting http_text_limit_mb)";
}

}  // namespace corvane::net
