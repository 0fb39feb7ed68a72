// Writes a copy of a widget whose pages (.html, .htm) are in the protected
// form of a build, for widgets with <obfuscation>true</obfuscation>.
// Scripts, styles and every other file are copied as they are: the engine
// decodes only the pages it loads itself, and a page's scripts and styles
// are loaded by the web view straight from their files.
//
// usage: corvane-protect SRC_DIR OUT_DIR INFO_JSON
// INFO_JSON is the bundle's information file with the build's cipher
// settings ("page_key", "page_state").
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "widget/PageCipher.h"

namespace fs = std::filesystem;

namespace {

bool isPage(const fs::path& file) {
  std::string extension = file.extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".html" || extension == ".htm";
}

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::optional<corvane::PageCipher> cipherFrom(const fs::path& infoFile) {
  auto info = readFile(infoFile);
  auto parsed = nlohmann::json::parse(info.value_or(""), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    return std::nullopt;
  }
  return corvane::PageCipher::fromSettings(parsed.value("page_key", ""),
                                           parsed.value("page_state", ""));
}

int fail(const std::string& message) {
  std::cerr << "corvane protect: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: corvane-protect SRC_DIR OUT_DIR INFO_JSON\n";
    return 2;
  }
  std::error_code error;
  const fs::path source = fs::weakly_canonical(argv[1], error);
  const fs::path target = fs::weakly_canonical(argv[2], error);
  if (!fs::is_regular_file(source / "config.xml", error)) {
    return fail(source.string() + " is not a widget folder (it has no config.xml)");
  }
  if (fs::exists(target, error) && !fs::is_empty(target, error)) {
    return fail(target.string() + " exists and is not empty");
  }
  const auto [end, rest] = std::ranges::mismatch(source, target);
  if (end == source.end()) {
    return fail("the copy cannot be written inside the widget it copies");
  }
  const std::optional<corvane::PageCipher> cipher = cipherFrom(argv[3]);
  if (!cipher) {
    return fail(std::string(argv[3]) + " holds no valid page cipher settings");
  }

  int pages = 0;
  fs::create_directories(target, error);
  for (auto it = fs::recursive_directory_iterator(source, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path relative = fs::relative(it->path(), source);
    const fs::path destination = target / relative;
    if (it->is_symlink()) {
      // A link could lead anywhere on this machine; the copy holds files only.
      std::cerr << "corvane protect: skipped the link " << relative.string() << "\n";
      continue;
    }
    if (it->is_directory()) {
      fs::create_directories(destination, error);
      continue;
    }
    auto bytes = readFile(it->path());
    if (!bytes) {
      return fail("cannot read " + it->path().string());
    }
    const bool protect = isPage(it->path()) && !bytes->ends_with(corvane::kProtectedTrailer);
    if (!writeFile(destination, protect ? corvane::protectedForm(*bytes, *cipher) : *bytes)) {
      return fail("cannot write " + destination.string());
    }
    pages += protect ? 1 : 0;
    // The widget and each plug-in widget it carries decide for themselves
    // whether their pages are decoded.
    if (it->path().filename() == "config.xml" &&
        bytes->find("<obfuscation>true</obfuscation>") == std::string::npos) {
      std::cerr << "corvane protect: note: " << relative.string()
                << " does not say <obfuscation>true</obfuscation>; the engine shows that "
                   "widget's protected pages only once it does\n";
    }
  }
  if (error) {
    return fail("cannot list " + source.string() + ": " + error.message());
  }
  std::cout << "protected " << pages << " page" << (pages == 1 ? "" : "s") << " into "
            << target.string() << "\n";
  return 0;
}
