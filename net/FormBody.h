#pragma once

#include <string>
#include <vector>

namespace corvane::net {

// The fields and files of a form POST. Setting a field name that is already
// present replaces its earlier value.
class FormBody {
 public:
  struct Field {
    std::string name;
    std::string value;
  };
  struct File {
    std::string name;
    std::string path;  // the part is named after its last component
  };

  void setField(const std::string& name, const std::string& value);
  void addFile(const std::string& name, const std::string& path);

  const std::vector<Field>& fields() const { return fields_; }
  const std::vector<File>& files() const { return files_; }
  bool isMultipart() const { return !files_.empty(); }

 private:
  std::vector<Field> fields_;
  std::vector<File> files_;
};

}  // namespace corvane::net
