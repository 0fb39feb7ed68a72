#pragma once

#include "platform/Reachability.h"

typedef struct _GNetworkMonitor GNetworkMonitor;

namespace corvane::platform::gtk {

// Reachability from GIO's network monitor (netlink, NetworkManager or the
// portal, whichever GIO picks).
class GtkReachability final : public Reachability {
 public:
  GtkReachability();
  bool isConnected() const override;
  // A metered connection stands for the phone's cellular network (it is
  // what a mobile modem or a tethered phone reports); any other for Wi-Fi.
  NetworkPath path() const override;

 private:
  GNetworkMonitor* monitor_;  // GIO's process-wide monitor, never freed
};

}  // namespace corvane::platform::gtk
