#pragma once

#include <string>
#include <vector>

namespace corvane {

// The title of the page a development run shows in place of a widget that
// cannot start.
inline constexpr const char* kAuthorErrorPageTitle = "This widget cannot start";

// A self-contained page listing what keeps the widget from starting, one
// item per problem, for the window of a development run; the terminal gets
// the same lines.
std::string authorErrorPage(const std::vector<std::string>& problems);

}  // namespace corvane
