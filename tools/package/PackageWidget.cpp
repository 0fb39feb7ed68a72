// The widget side of `./corvane package`: checks a widget folder and writes
// the files of its Debian package that come from its config.xml.
//
// usage: corvane-package describe WIDGET_DIR [OPTIONS]
//          checks the widget and prints "PACKAGE VERSION PROTECTED(yes|no)"
//        corvane-package stage WIDGET_DIR STAGE_DIR --arch ARCH [--depends TEXT] [OPTIONS]
//          writes the launcher, desktop entry, icons, metainfo, documents and
//          DEBIAN/control into STAGE_DIR, which already holds the engine
// OPTIONS: --name NAME, --version VERSION, --maintainer "Name <mail>"
#include <zlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/WidgetCheck.h"
#include "tools/package/IconSizes.h"
#include "tools/package/PackageFields.h"
#include "widget/WidgetConfig.h"

namespace fs = std::filesystem;
using namespace corvane::package;

namespace {

struct Arguments {
  std::string command;
  std::vector<std::string> folders;
  PackageRequest request;
  std::string architecture;
  std::string depends;
};

int fail(const std::string& message) {
  std::cerr << "corvane package: " << message << "\n";
  return 1;
}

std::optional<Arguments> parse(int argc, char** argv) {
  if (argc < 2) {
    return std::nullopt;
  }
  Arguments arguments;
  arguments.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (!word.starts_with("--")) {
      arguments.folders.push_back(word);
      continue;
    }
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (word == "--name") {
      arguments.request.name = value;
    } else if (word == "--version") {
      arguments.request.version = value;
    } else if (word == "--maintainer") {
      arguments.request.maintainer = value;
    } else if (word == "--arch") {
      arguments.architecture = value;
    } else if (word == "--depends") {
      arguments.depends = value;
    } else {
      return std::nullopt;
    }
  }
  const size_t folders = arguments.command == "stage" ? 2 : 1;
  if ((arguments.command != "describe" && arguments.command != "stage") ||
      arguments.folders.size() != folders ||
      (arguments.command == "stage" && arguments.architecture.empty())) {
    return std::nullopt;
  }
  return arguments;
}

struct CheckedWidget {
  PackageFields fields;
  IconImage icon;
};

// The start checks the engine makes before it runs a widget, then what a
// package needs besides: fields, and an icon that is an image.
std::optional<CheckedWidget> checkWidget(const fs::path& widget, const PackageRequest& request) {
  const auto problems = corvane::widgetFolderProblems(widget);
  if (!problems.empty()) {
    for (const auto& problem : problems) {
      fail(problem);
    }
    return std::nullopt;
  }
  const auto config = corvane::wgtParameters((widget / "config.xml").string());
  if (!config) {
    fail("cannot read " + (widget / "config.xml").string());
    return std::nullopt;
  }
  auto made = packageFieldsOf(*config, request);
  if (auto* refusal = std::get_if<PackageRefusal>(&made)) {
    fail(refusal->message);
    return std::nullopt;
  }
  auto fields = std::get<PackageFields>(std::move(made));
  std::string problem;
  auto icon = IconImage::load(widget / fields.iconSource, problem);
  if (!icon) {
    fail(problem);
    return std::nullopt;
  }
  return CheckedWidget{std::move(fields), std::move(*icon)};
}

bool writeText(const fs::path& file, const std::string& text, fs::perms mode = fs::perms(0644)) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    fail("cannot write " + file.string());
    return false;
  }
  fs::permissions(file, mode, ec);
  return !ec;
}

// Debian documents are compressed with a header that holds no time, so
// the same widget makes the same package.
bool writeGzip(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  gzFile out = gzopen(file.c_str(), "wb9");
  if (out == nullptr) {
    return false;
  }
  const bool written = gzwrite(out, text.data(), static_cast<unsigned>(text.size())) ==
                       static_cast<int>(text.size());
  const bool closed = gzclose(out) == Z_OK;
  fs::permissions(file, fs::perms(0644), ec);
  return written && closed;
}

// The packaging time: SOURCE_DATE_EPOCH when set, as reproducible builds
// ask, otherwise now.
std::tm packagingTime() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  return utc;
}

std::string formatted(const std::tm& time, const char* format) {
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &time));
}

// Installed-Size as dpkg counts it: each file's size in KiB rounded up,
// and one for every folder and link.
std::uintmax_t installedSizeKiB(const fs::path& stage) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(stage, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it.depth() == 0 && it->path().filename() == "DEBIAN") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      total += (it->file_size(ec) + 1023) / 1024;
    } else {
      total += 1;
    }
  }
  return total;
}

int stage(const CheckedWidget& widget, const fs::path& root, const Arguments& arguments) {
  PackageFields fields = widget.fields;
  fields.architecture = arguments.architecture;
  const std::tm now = packagingTime();
  const fs::path share = root / "usr" / "share";
  const fs::path doc = share / "doc" / fields.package;
  const bool written =
      writeText(root / "usr" / "bin" / fields.package, launcherScript(fields), fs::perms(0755)) &&
      writeText(share / "applications" / (fields.desktopId + ".desktop"), desktopEntry(fields)) &&
      writeText(share / "metainfo" / (fields.desktopId + ".metainfo.xml"),
                metainfo(fields, formatted(now, "%Y-%m-%d"))) &&
      writeText(doc / "copyright", copyrightFile(fields)) &&
      writeGzip(share / "man" / "man1" / (fields.package + ".1.gz"), manualPage(fields)) &&
      writeGzip(doc / "changelog.gz",
                changelog(fields, formatted(now, "%a, %d %b %Y %H:%M:%S +0000")));
  if (!written) {
    return fail("cannot write the package's files under " + root.string());
  }
  for (const int size : widget.icon.themeSizes()) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon =
        share / "icons" / "hicolor" / folder / "apps" / (fields.desktopId + ".png");
    std::error_code ec;
    fs::create_directories(icon.parent_path(), ec);
    std::string problem;
    if (!widget.icon.writeSquarePng(size, icon, problem)) {
      return fail(problem);
    }
    fs::permissions(icon, fs::perms(0644), ec);
  }
  if (!writeText(root / "DEBIAN" / "control",
                 controlFile(fields, arguments.depends, installedSizeKiB(root)))) {
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = parse(argc, argv);
  if (!arguments) {
    std::cerr << "usage: corvane-package describe WIDGET_DIR [--name NAME] [--version VERSION]\n"
                 "                                [--maintainer \"Name <mail>\"]\n"
                 "       corvane-package stage WIDGET_DIR STAGE_DIR --arch ARCH "
                 "[--depends TEXT] [...]\n";
    return 2;
  }
  const auto widget = checkWidget(arguments->folders[0], arguments->request);
  if (!widget) {
    return 1;
  }
  if (arguments->command == "describe") {
    std::cout << widget->fields.package << " " << widget->fields.version << " "
              << (widget->fields.protectedPages ? "yes" : "no") << "\n";
    return 0;
  }
  return stage(*widget, arguments->folders[1], *arguments);
}
