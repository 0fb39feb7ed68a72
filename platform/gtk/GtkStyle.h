#pragma once

namespace corvane::platform::gtk {

// Adds a style sheet to the default display at application priority. Each
// sheet (a text constant, known by its address) is added once; without a
// display nothing happens and a later call tries again.
void installStyleOnce(const char* css);

}  // namespace corvane::platform::gtk
