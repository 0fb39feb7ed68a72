#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <memory>
#include <type_traits>

namespace corvane {

// Closes an archive being written. The close writes the central directory,
// so callers that need to know whether the archive is complete call
// zipClose themselves on release().
struct ZipFileCloser {
  void operator()(zipFile file) const { zipClose(file, nullptr); }
};
struct UnzFileCloser {
  void operator()(unzFile file) const { unzClose(file); }
};

using ZipFilePtr = std::unique_ptr<std::remove_pointer_t<zipFile>, ZipFileCloser>;
using UnzFilePtr = std::unique_ptr<std::remove_pointer_t<unzFile>, UnzFileCloser>;

}  // namespace corvane
