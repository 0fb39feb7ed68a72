#include "platform/gtk/GtkReachability.h"

#include <gio/gio.h>

namespace corvane::platform::gtk {

GtkReachability::GtkReachability() : monitor_(g_network_monitor_get_default()) {}

bool GtkReachability::isConnected() const {
  // A phone's reachability answers whether the default route can be used
  // without dialling first; it does not probe the Internet. The closest
  // facts here are a default route ("network-available") and a connectivity
  // better than local-only. Limited and captive-portal connectivity still
  // count: the route is there, and whether a given server answers is the
  // request's business, as it is on the phone.
  return g_network_monitor_get_network_available(monitor_) &&
         g_network_monitor_get_connectivity(monitor_) != G_NETWORK_CONNECTIVITY_LOCAL;
}

NetworkPath GtkReachability::path() const {
  if (!isConnected()) {
    return NetworkPath::None;
  }
  return g_network_monitor_get_network_metered(monitor_) ? NetworkPath::Cellular
                                                         : NetworkPath::Wifi;
}

}  // namespace corvane::platform::gtk
