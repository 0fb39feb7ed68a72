#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "widget/AllConfigParser.h"

namespace corvane::package {

// What the author may give on the command line over what config.xml says.
struct PackageRequest {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> maintainer;  // "Name <mail>"
};

// Everything the package of one widget is made from, checked and in the
// forms the Debian and desktop files need.
struct PackageFields {
  std::string package;      // the Debian package name, also the launcher's name
  std::string version;      // a native Debian version
  std::string appId;        // the widget's app id, as config.xml gives it
  std::string desktopId;    // reverse-DNS id of the desktop entry, metainfo and icons
  std::string urlScheme;    // the scheme whose addresses open the application
  std::string displayName;  // the widget's <name>
  std::string summary;      // one line about the widget
  std::string description;  // the widget's <description>, possibly empty
  std::string author;
  std::string email;
  std::string license;     // the licence address of <license href>
  std::string maintainer;  // "Name <mail>"
  std::string iconSource;  // the icon file, relative to the widget folder
  bool protectedPages = false;
  std::string architecture;  // the machine's Debian architecture, set by the builder
};

struct PackageRefusal {
  std::string message;
};

// The package name made of a widget's <name>: lower case, blanks and '_'
// as '-'. The result may still be no valid package name; the caller checks.
std::string packageNameFrom(const std::string& widgetName);
bool isValidPackageName(const std::string& name);
bool isValidVersion(const std::string& version);
// The reverse-DNS id the desktop knows the application by: the app id
// itself when it already is such an id, otherwise one made from it.
std::string desktopIdFor(const std::string& appId);

// Checks what config.xml and the request say and puts the fields
// together; refuses, with a sentence for the author, what cannot make a
// package.
std::variant<PackageFields, PackageRefusal> packageFieldsOf(const ConfigDict& config,
                                                            const PackageRequest& request);

// Where the package puts the engine: the engine's own install layout under
// /usr/lib/<package>.
std::string installedEngineRoot(const PackageFields& fields);
std::string installedEngineProgram(const PackageFields& fields);
std::string installedBundle(const PackageFields& fields);

// The files of the package. `date` is a day as YYYY-MM-DD, `rfc2822Date`
// the same moment in the form Debian changelogs use.
std::string controlFile(const PackageFields& fields, const std::string& depends,
                        std::uintmax_t installedSizeKiB);
std::string desktopEntry(const PackageFields& fields);
std::string metainfo(const PackageFields& fields, const std::string& date);
std::string launcherScript(const PackageFields& fields);
// The launcher's manual page (roff, section 1).
std::string manualPage(const PackageFields& fields);
std::string copyrightFile(const PackageFields& fields);
std::string changelog(const PackageFields& fields, const std::string& rfc2822Date);

}  // namespace corvane::package
