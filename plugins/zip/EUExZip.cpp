#include "plugins/zip/EUExZip.h"

#include "archive/ZipExtractor.h"
#include "archive/ZipPacker.h"

namespace corvane {

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;

}  // namespace

const EUExZip::MethodTable& EUExZip::methodTable() {
  static const MethodTable table{
      {"zip", &EUExZip::zip},
      {"unzip", &EUExZip::unzip},
  };
  return table;
}

std::optional<std::string> EUExZip::localPath(const std::vector<std::string>& args,
                                              size_t index) const {
  if (index >= args.size()) {
    return std::nullopt;
  }
  auto path = absPath(args[index]);
  if (!path || path->empty() || path->front() != '/') {
    return std::nullopt;
  }
  return path;
}

void EUExZip::zip(const std::vector<std::string>& args) {
  const auto source = localPath(args, 0);
  const auto archive = localPath(args, 1);
  const bool packed =
      source && archive && ZipPacker::pack(*source, *archive) == PackOutcome::Packed;
  jsSuccessWithName("zodZip.cbZip", 0, kDataInt, packed ? kSucceeded : kFailed);
}

void EUExZip::unzip(const std::vector<std::string>& args) {
  const auto archive = localPath(args, 0);
  const auto destination = localPath(args, 1);
  const bool extracted =
      archive && destination && ZipExtractor::extract(*archive, *destination).succeeded();
  jsSuccessWithName("zodZip.cbUnZip", 0, kDataInt, extracted ? kSucceeded : kFailed);
}

}  // namespace corvane
