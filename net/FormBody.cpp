/*
 * Gathers a form's fields and files in the order they were added; a linear search keeps each field
 * name unique.
 */
#include "net/FormBody.h"

#include <algorithm>

namespace corvane::net {

void FormBody::setField(const std::string& name, const std::string& value) {
  auto same = std::find_if(fields_.begin(), fields_.end(),
                           [&](const Field& field) { return field.name == name; });
  if (same != fields_.end()) {
    same->value = value;
    return;
  }
  fields_.push_back({name, value});
}

// A repeated name adds another file instead of replacing one.
void FormBody::addFile(const std::string& name, const std::string& path) {
  files_.push_back({name, path});
}

}  // namespace corvane::net
