#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/scanner/BarCodeScanner.h"

namespace corvane {

// zodScanner: a full-screen camera scanner that answers the first barcode or
// QR code it reads, or a code the user typed, through cbOpen.
class EUExScanner : public EUExPlugin<EUExScanner> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExScanner() override;

  static const MethodTable& methodTable();

  void open(const std::vector<std::string>& args);
  void clean() override;

 private:
  void retireScanner();

  std::unique_ptr<plugins::BarCodeScanner> scannerObj_;
  // A scan that ended, let go at the next chance (not from inside its own
  // report).
  std::unique_ptr<plugins::BarCodeScanner> finished_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
