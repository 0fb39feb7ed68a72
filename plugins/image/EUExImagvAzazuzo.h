#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodImagvAzazuzo: shows pictures over the window, picks a photo from the
// user's photo library, saves a picture into it.
class EUExImagvAzazuzo : public EUExPlugin<EUExImagvAzazuzo> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExImagvAzazuzo() override;

  static const MethodTable& methodTable();

  // (list separated by ",", [start index, show flag]): one picture, a
  // pager or a thumbnail grid; no answer.
  void open(const std::vector<std::string>& args);
  // The photo library's pictures in a grid; the picked one is stored as a
  // JPEG in the scratch folder and its path answered through cbPick.
  void pick(const std::vector<std::string>& args);
  // (path): stores the picture in the photo library, then answers cbSave
  // with 0, or 1 (after the error) when it could not be stored.
  void save(const std::vector<std::string>& args);

 private:
  // The photo library folder; absent (and the author told) when there is
  // none.
  std::optional<std::string> libraryFolder() const;
  void storePicked(const std::string& file);
  // Resolves the items of an image list as the viewer takes them.
  std::vector<std::string> viewerImages(const std::string& list);

  bool viewerUp_ = false;
  bool pickerUp_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The scratch name of a picked photo: the last six digits of the whole
// seconds since 1 January 2001 (UTC) at `unixSeconds`.
std::string pickedPhotoStem(long long unixSeconds);

}  // namespace corvane
