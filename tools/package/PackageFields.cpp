/*
 * Turns a parsed widget config into the texts of a Debian package. packageFieldsOf runs first: it
 * checks and normalises the values, and gives either a PackageFields or a refusal worded for the
 * user. The functions after it each build one text from those fields, escaping for that text's
 * format, and return it without touching the disk. Several insert the package name and version
 * unescaped, relying on the patterns checked at the start, so loosening a pattern means revisiting
 * them.
 */
#include "tools/package/PackageFields.h"

#include "base/DesktopId.h"
#include "base/MarkupText.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace corvane::package {

namespace {

// A missing key and a value that is not a string both read as empty, so callers need to test only
// for emptiness.
std::string textEntry(const ConfigDict& config, const char* key) {
  const auto found = config.find(key);
  return found != config.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Gives an empty string as well when the element is there but is not an object, for example when
// it was stored as plain text.
std::string attribute(const ConfigDict& config, const char* element, const char* name) {
  const auto found = config.find(element);
  if (found == config.end() || !found->is_object()) {
    return {};
  }
  return textEntry(*found, name);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// One line of text: every run of blanks, line breaks and other control
// characters becomes one space, so a value cannot end a field early.
std::string oneLine(const std::string& text) {
  std::string line;
  // A blank is only remembered here and written before the next visible character, so a run gives
  // one space and none is left at either end.
  bool blank = false;
  for (const char c : trimmed(text)) {
    // Without the cast, UTF-8 bytes would be negative where char is signed, and would be taken for
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) {
      line += ' ';
    }
    blank = false;
    line += c;
  }
  return line;
}

// The description's paragraphs: blocks of lines separated by empty lines,
// each joined into one line.
std::vector<std::string> paragraphsOf(const std::string& text) {
  std::vector<std::string> paragraphs;
  std::istringstream lines(text);
  std::string line;
  std::string paragraph;
  const auto flush = [&] {
    if (!oneLine(paragraph).empty()) {
      paragraphs.push_back(oneLine(paragraph));
    }
    paragraph.clear();
  };
  while (std::getline(lines, line)) {
    // Trimming also removes a carriage return, so an empty line in a file with Windows line ends
    // still separates paragraphs.
    if (trimmed(line).empty()) {
      flush();
    } else {
      // The space keeps the last word of one line apart from the first word of the next; oneLine
      // removes the extra one at the start.
      paragraph += ' ' + line;
    }
  }
  // The last paragraph usually has no empty line after it and would otherwise be lost.
  flush();
  return paragraphs;
}

// The first sentence of the description, without its full stop, short
// enough for a menu's tooltip and a package list.
std::string summaryOf(const std::string& description, const std::string& fallback) {
  // Only the first paragraph counts. "Plans trips. Works offline." gives "Plans trips"; the
  // fallback is used when no text is left.
  const auto paragraphs = paragraphsOf(description);
  if (paragraphs.empty()) {
    return fallback;
  }
  std::string summary = paragraphs.front();
  if (const auto stop = summary.find(". "); stop != std::string::npos) {
    summary.resize(stop);
  }
  while (!summary.empty() && (summary.back() == '.' || summary.back() == ' ')) {
    summary.pop_back();
  }
  constexpr size_t kLongest = 78;
  if (summary.size() > kLongest) {
    // The search runs backwards from position 78, so the cut falls between words and leaves at
    // most 78 bytes.
    const auto space = summary.rfind(' ', kLongest);
    summary.resize(space != std::string::npos && space > 0 ? space : kLongest);
  }
  return summary.empty() ? fallback : summary;
}

std::string lowerAscii(std::string text) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char
  // parameter.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A value of a desktop entry's string key: backslashes, line breaks, tabs
// and a leading space are written as the format's escapes.
std::string desktopEscaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && i == 0) {
      // Readers of desktop files ignore blanks after the equals sign, so a plain leading space
      // would be lost; later spaces need no escape.
      out += "\\s";
    } else {
      out += c;
    }
  }
  return out;
}

// A word for a POSIX shell script, in single quotes.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The app id becomes a single folder name under the user's data folder in launcherScript, so
// anything that would name another place or several levels is refused. An empty result means the
// id is usable.
std::optional<PackageRefusal> checkAppId(const std::string& appId) {
  if (appId.empty()) {
    return PackageRefusal{
        "config.xml gives no app id: add appId=\"...\" to its <widget> element; the app id names "
        "the application and its folders"};
  }
  const bool unusable =
      appId == "." || appId == ".." || std::ranges::any_of(appId, [](unsigned char c) {
        return c < 0x20 || c == 0x7f || c == '/' || c == '\\';
      });
  if (unusable) {
    return PackageRefusal{"the app id \"" + oneLine(appId) +
                          "\" cannot name a folder (it holds '/', '\\' or control characters, or "
                          "is '.' or '..')"};
  }
  return std::nullopt;
}

}  // namespace

// Blanks are joined before they are replaced, so "My  Trip_Plan" gives "my-trip-plan". Other
// characters stay, and the caller has to check the result: "Rock & Roll" gives "rock-&-roll",
// which isValidPackageName rejects.
std::string packageNameFrom(const std::string& widgetName) {
  std::string name = lowerAscii(oneLine(widgetName));
  std::ranges::replace(name, ' ', '-');
  std::ranges::replace(name, '_', '-');
  return name;
}

// The whole name must match, and the two character classes together require at least two
// characters: "7z" passes, "a" does not.
bool isValidPackageName(const std::string& name) {
  static const std::regex form("[a-z0-9][a-z0-9+.-]+");
  return std::regex_match(name, form);
}

// Hyphen and colon are left out because Debian versions use them to mark a revision and an epoch:
// "1.0~rc1" passes, "1.0-2" does not.
bool isValidVersion(const std::string& version) {
  static const std::regex form("[0-9][A-Za-z0-9.+~]*");
  return std::regex_match(version, form);
}

std::string desktopIdFor(const std::string& appId) {
  return base::desktopIdForAppId(appId);
}

// Checks run in the order app id, package name, version, maintainer, icon, and the first failure
// is returned alone. A name, version or maintainer in the request takes the place of the config's
// value and is held to the same pattern.
std::variant<PackageFields, PackageRefusal> packageFieldsOf(const ConfigDict& config,
                                                            const PackageRequest& request) {
  PackageFields fields;
  fields.appId = attribute(config, "widget", "appId");
  if (auto refusal = checkAppId(fields.appId)) {
    return *refusal;
  }
  fields.desktopId = desktopIdFor(fields.appId);
  // URL schemes ignore case and may not hold underscores. desktopEntry registers this value and
  // launcherScript matches it, so both must use this one field.
  fields.urlScheme = lowerAscii(fields.desktopId);
  std::ranges::replace(fields.urlScheme, '_', '-');

  const std::string widgetName = oneLine(textEntry(config, "name"));
  if (request.name) {
    // A requested name is checked as given, not converted: "My App" is refused here, while the
    // same text in the config's name becomes "my-app".
    fields.package = *request.name;
    if (!isValidPackageName(fields.package)) {
      return PackageRefusal{"\"" + oneLine(fields.package) +
                            "\" is not a valid Debian package name: use lower-case letters, "
                            "digits, '+', '-' and '.', at least two, starting with a letter or "
                            "digit"};
    }
  } else {
    if (widgetName.empty()) {
      return PackageRefusal{
          "config.xml has no <name>: add one, or give the package name with --name"};
    }
    fields.package = packageNameFrom(widgetName);
    if (!isValidPackageName(fields.package)) {
      return PackageRefusal{"the widget's name \"" + widgetName + "\" made the package name \"" +
                            fields.package +
                            "\", which is not a valid Debian package name (lower-case letters, "
                            "digits, '+', '-' and '.', at least two, starting with a letter or "
                            "digit): give one with --name"};
    }
  }

  // An empty version in the request is still taken, and leads to the refusal below rather than to
  // the config's version.
  fields.version = request.version ? *request.version : attribute(config, "widget", "version");
  if (fields.version.empty()) {
    return PackageRefusal{
        "config.xml gives no version: add version=\"1.0.0\" to its <widget> element, or give one "
        "with --version"};
  }
  if (!isValidVersion(fields.version)) {
    return PackageRefusal{"the version \"" + oneLine(fields.version) +
                          "\" cannot be a package version: it must start with a digit and hold "
                          "only letters, digits, '.', '+' and '~'" +
                          (request.version ? "" : " (give one with --version)")};
  }

  // The widget's name can be empty here only when the request gave a package name, which then
  // stands in for it.
  fields.displayName = widgetName.empty() ? fields.package : widgetName;
  // Inner line breaks are kept because paragraphsOf needs the empty lines. The summary comes after
  // both the description and the display name, its fallback.
  fields.description = trimmed(textEntry(config, "description"));
  fields.summary = summaryOf(fields.description, fields.displayName);
  const auto author = config.find("author");
  // The author may be an object with name and email or plain text. Plain text leaves the email
  // empty, so the maintainer must then come from the request.
  if (author != config.end() && author->is_object()) {
    fields.author = oneLine(textEntry(*author, "name"));
    fields.email = oneLine(textEntry(*author, "email"));
  } else if (author != config.end() && author->is_string()) {
    fields.author = oneLine(author->get<std::string>());
  }
  fields.license = oneLine(attribute(config, "license", "href"));

  static const std::regex maintainerForm("[^<>@]+ <[^<>@ ]+@[^<>@ ]+>");
  if (request.maintainer) {
    fields.maintainer = oneLine(*request.maintainer);
    if (!std::regex_match(fields.maintainer, maintainerForm)) {
      return PackageRefusal{"the maintainer \"" + fields.maintainer +
                            "\" is not of the form \"Name <mail@example.org>\""};
    }
  } else {
    // A missing part needs no check of its own: without an email the text ends in "<>", and
    // without a name nothing stands before the separating space, so the pattern fails either way.
    fields.maintainer = fields.author + " <" + fields.email + ">";
    if (!std::regex_match(fields.maintainer, maintainerForm)) {
      return PackageRefusal{
          "config.xml names no author with a mail address (<author email=\"...\">Name</author>): "
          "add one, or give the maintainer with --maintainer \"Name <mail@example.org>\""};
    }
  }

  // Only the presence of a path is checked; the image itself is not opened here.
  fields.iconSource = attribute(config, "icon", "src");
  if (fields.iconSource.empty()) {
    return PackageRefusal{
        "config.xml names no icon: add <icon src=\"icon.png\"/>; the menu and the window show it"};
  }
  // The comparison is exact, so "TRUE" or a missing entry leaves this false.
  fields.protectedPages = textEntry(config, "obfuscation") == "true";
  return fields;
}

std::string installedEngineRoot(const PackageFields& fields) {
  return "/usr/lib/" + fields.package;
}

std::string installedEngineProgram(const PackageFields& fields) {
  return installedEngineRoot(fields) + "/bin/corvane-engine";
}

std::string installedBundle(const PackageFields& fields) {
  return installedEngineRoot(fields) + "/share/corvane/Corvane.app";
}

// A line break inside a value would begin a new control field, so values not already held to one
// line go through oneLine.
std::string controlFile(const PackageFields& fields, const std::string& depends,
                        std::uintmax_t installedSizeKiB) {
  std::ostringstream out;
  out << "Package: " << fields.package << "\n"
      << "Version: " << fields.version << "\n"
      << "Architecture: " << oneLine(fields.architecture) << "\n"
      << "Maintainer: " << fields.maintainer << "\n"
      << "Installed-Size: " << installedSizeKiB << "\n";
  // The field is left out altogether when there are no dependencies, rather than written empty.
  if (!oneLine(depends).empty()) {
    out << "Depends: " << oneLine(depends) << "\n";
  }
  out << "Section: web\n"
      << "Priority: optional\n"
      << "Description: " << oneLine(fields.summary) << "\n";
  // The long description must say more than the synopsis above it: a
  // description of one sentence gives the synopsis and no more.
  auto paragraphs = paragraphsOf(fields.description);
  if (!paragraphs.empty()) {
    std::string first = paragraphs.front();
    // Strips the end the same way summaryOf does, or the comparison would miss: "Plans trips."
    // becomes "Plans trips", equals the summary and is dropped. "Plans trips. Works offline."
    // differs from its summary and stays whole.
    while (!first.empty() && (first.back() == '.' || first.back() == ' ')) {
      first.pop_back();
    }
    if (first == oneLine(fields.summary)) {
      paragraphs.erase(paragraphs.begin());
    }
  }
  // Reached for an empty description and also when its only paragraph was just dropped.
  if (paragraphs.empty()) {
    paragraphs.push_back(fields.displayName + " is a web application that runs in its own window.");
  }
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) {
      // A long description may hold no empty line, since that would end the record; a space and a
      // full stop stand for one.
      out << " .\n";
    }
    out << " " << paragraphs[i] << "\n";
  }
  return out.str();
}

std::string desktopEntry(const PackageFields& fields) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << desktopEscaped(fields.displayName) << "\n";
  // Without a description the summary falls back to the display name, and a comment that repeats
  // the name adds nothing.
  if (fields.summary != fields.displayName) {
    out << "Comment=" << desktopEscaped(fields.summary) << "\n";
  }
  // %u passes an opened address to the launcher as its first argument. It works together with the
  // MimeType line, which registers the scheme that the launcher looks for.
  out << "Exec=" << fields.package << " %u\n"
      << "Icon=" << fields.desktopId << "\n"
      << "Terminal=false\n"
      << "Categories=Utility;\n"
      << "MimeType=x-scheme-handler/" << fields.urlScheme << ";\n"
      << "StartupNotify=true\n";
  return out.str();
}

// Text from the config goes through markupText. The package name and version are written as they
// are, because their patterns admit no markup characters.
std::string metainfo(const PackageFields& fields, const std::string& date) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<component type=\"desktop-application\">\n"
      << "  <id>" << fields.desktopId << "</id>\n"
      << "  <metadata_license>CC0-1.0</metadata_license>\n"
      << "  <name>" << markupText(fields.displayName) << "</name>\n"
      << "  <summary>" << markupText(fields.summary) << "</summary>\n"
      << "  <description>\n";
  // Unlike controlFile, this keeps a first paragraph that equals the summary, so the filler is
  // needed only when there is no description.
  auto paragraphs = paragraphsOf(fields.description);
  if (paragraphs.empty()) {
    paragraphs.push_back(fields.displayName + " is a web application that runs in its own window.");
  }
  for (const auto& paragraph : paragraphs) {
    out << "    <p>" << markupText(paragraph) << "</p>\n";
  }
  out << "  </description>\n"
      << "  <launchable type=\"desktop-id\">" << fields.desktopId << ".desktop</launchable>\n";
  if (!fields.author.empty()) {
    out << "  <developer_name>" << markupText(fields.author) << "</developer_name>\n";
  }
  out << "  <provides>\n"
      << "    <binary>" << fields.package << "</binary>\n"
      << "  </provides>\n"
      << "  <releases>\n"
      << "    <release version=\"" << fields.version << "\" date=\"" << markupText(date) << "\"/>\n"
      << "  </releases>\n"
      << "  <content_rating type=\"oars-1.1\"/>\n"
      << "</component>\n";
  return out.str();
}

std::string launcherScript(const PackageFields& fields) {
  const std::string engine = shellQuoted(installedEngineProgram(fields));
  // The two quoted parts join into one shell word. The first is expanded when the script runs, for
  // whichever user starts it, while the app id in single quotes stays literal.
  const std::string home = "\"${XDG_DATA_HOME:-$HOME/.local/share}\"/" + shellQuoted(fields.appId);
  std::ostringstream out;
  // The display name stands in a shell comment, so it must stay on one line. With set -e a failing
  // open would end the script if it were not the condition of an if. The shift then drops the
  // address so that run does not receive it, and exec puts the engine in the shell's place, so its
  // exit status is the launcher's.
  out << "#!/bin/sh\n"
      << "# Starts " << oneLine(fields.displayName)
      << ": the Corvane engine on the widget this package holds, with\n"
      << "# the user's own home folder for it. The engine's run options (--headless,\n"
      << "# --quit-after, --screenshot, --home, ...) may follow; a --home given here\n"
      << "# comes last and so wins.\n"
      << "set -e\n"
      << "case \"${1:-}\" in\n"
      << "  " << fields.urlScheme << ":*)\n"
      << "    # An address of the application's own scheme goes to the running\n"
      << "    # engine; when none runs, the application starts without it.\n"
      << "    if " << engine << " open \"$1\" --home " << home << "; then\n"
      << "      exit 0\n"
      << "    fi\n"
      << "    shift\n"
      << "    ;;\n"
      << "esac\n"
      << "exec " << engine << " run --home " << home << " \"$@\"\n";
  return out.str();
}

namespace {

// Text for a manual page: backslashes as roff's escape, '-' as a minus that
// copies as one, and a line that would start with a request made literal.
std::string roffEscaped(const std::string& text) {
  std::string out;
  for (const char c : oneLine(text)) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // Added after the loop so that its own backslash is not escaped: ".plan-b" becomes "\&.plan\-b".
  // One check is enough, since oneLine leaves no further line starts.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

}  // namespace

std::string manualPage(const PackageFields& fields) {
  const std::string name = roffEscaped(fields.package);
  std::ostringstream out;
  out << ".TH " << name << " 1 \"\" \"" << roffEscaped(fields.version) << "\"\n"
      << ".SH NAME\n"
      << name << " \\- " << roffEscaped(fields.summary) << "\n"
      << ".SH SYNOPSIS\n"
      << ".B " << name << "\n"
      << "[\\fB\\-\\-headless\\fR] [\\fB\\-\\-quit\\-after\\fR \\fISECONDS\\fR] "
      << "[\\fB\\-\\-screenshot\\fR \\fIFILE\\fR] [\\fB\\-\\-home\\fR \\fIDIR\\fR]\n"
      << ".SH DESCRIPTION\n";
  auto paragraphs = paragraphsOf(fields.description);
  // This paragraph is added every time, so the list is never empty and needs no filler. The folder
  // it names must stay the one launcherScript passes as --home.
  paragraphs.push_back(fields.displayName +
                       " runs in the Corvane engine, in a window of its own. Its data is kept in "
                       "$XDG_DATA_HOME/" +
                       fields.appId + " (~/.local/share/" + fields.appId +
                       "), or in the folder --home names.");
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) {
      out << ".PP\n";
    }
    out << roffEscaped(paragraphs[i]) << "\n";
  }
  out << ".SH OPTIONS\n"
      << ".TP\n\\fB\\-\\-headless\\fR\nRun under a private virtual display when there is none.\n"
      << ".TP\n\\fB\\-\\-quit\\-after\\fR \\fISECONDS\\fR\nEnd after that many seconds.\n"
      << ".TP\n\\fB\\-\\-screenshot\\fR \\fIFILE\\fR\n"
      << "Write a PNG picture of the window once the first page is shown.\n"
      << ".TP\n\\fB\\-\\-home\\fR \\fIDIR\\fR\nKeep the data in DIR instead.\n";
  return out.str();
}

std::string copyrightFile(const PackageFields& fields) {
  std::ostringstream out;
  out << oneLine(fields.displayName) << " " << fields.version << "\n\n";
  if (!fields.author.empty()) {
    out << "Copyright: " << fields.author;
    if (!fields.email.empty()) {
      out << " <" << fields.email << ">";
    }
    out << "\n";
  }
  out << "Licence: "
      << (fields.license.empty() ? "not stated in the widget's config.xml" : fields.license)
      << "\n\n"
      << "The widget runs in the Corvane engine, which this package carries under\n"
      << installedEngineRoot(fields) << ".\n";
  return out.str();
}

// Tools that read Debian changelogs depend on this layout: two spaces before the entry, one before
// the dashes and two between maintainer and date. The date is used as the caller formatted it,
// apart from joining blanks.
std::string changelog(const PackageFields& fields, const std::string& rfc2822Date) {
  std::ostringstream out;
  out << fields.package << " (" << fields.version << ") unstable; urgency=medium\n\n"
      << "  * Packaged from the widget's config.xml.\n\n"
      << " -- " << fields.maintainer << "  " << oneLine(rfc2822Date) << "\n";
  return out.str();
}

}  // namespace corvane::package
