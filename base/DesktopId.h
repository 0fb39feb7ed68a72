#pragma once

#include <string>

namespace corvane::base {

// The reverse-DNS id the desktop knows a widget by: its window's
// application id and the name of its desktop entry, so that the desktop
// groups the widget's windows under its menu entry. The app id itself when
// it already is such an id; otherwise "org.corvane.widget.w" followed by the
// app id with every character other than an ASCII letter or digit made "_"
// (app id "30003003" gives "org.corvane.widget.w30003003").
std::string desktopIdForAppId(const std::string& appId);

}  // namespace corvane::base
