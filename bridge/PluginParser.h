#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Reads the bundle's plugin declarations ("plugin.xml") and turns them into
// the script stubs that forward page calls such as zodWindow.open(...) to
// zod.exec. The text it returns is appended to the core bridge script.
class PluginParser {
 public:
  // The stub text of every plugin in the declarations file at `path`.
  // Absent when the file does not exist or is empty. A malformed file keeps
  // the stubs of the plugins completed before the fault; a plugin without a
  // usable name contributes no text.
  std::optional<std::string> initPluginJS(const std::filesystem::path& path);

  // The stubs of one script object: a line that creates it afresh, its
  // property line (used only when longer than one character) and one
  // forwarding function per method. Absent without a usable name. Names
  // that are not plain script identifiers are refused, so that a stray
  // quote or bracket in the file cannot spill into the generated script.
  static std::optional<std::string> compentJS(std::string_view name,
                                              const std::vector<std::string>& methods,
                                              std::string_view propertyLine);

 private:
  struct Callbacks;

  void reset();
  void startElement(std::string_view name, const char** attributes);
  void endElement(std::string_view name);
  void appendCharacters(std::string_view chunk);
  void flushCharacters();

  // Parsing state; `className_` is absent until a "plugin" element named one.
  std::optional<std::string> className_;
  std::string funName_;
  std::string propertyName_;
  std::vector<std::string> funArr_;
  std::string ObjectJS_;
  std::string resultJS_;
  std::string elementText_;
  // Character data arrives from the XML reader in pieces (line feeds on their
  // own); it is gathered into the run between two pieces of markup before the
  // indentation rule is applied.
  std::string pendingCharacters_;
};

}  // namespace corvane
