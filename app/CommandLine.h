#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

// What one invocation of the engine binary asks for.
struct RunOptions {
  std::optional<std::string> widgetDir;  // the main widget's folder
  std::optional<std::string> homeDir;    // the application home folder
  bool headless = false;
  std::optional<double> quitAfterSeconds;
  std::optional<std::string> screenshotFile;
  bool inspect = false;
  // Messages for the instance that is already running.
  std::optional<std::string> pushPayload;  // push JSON, --push JSON
  std::optional<std::string> openUrl;      // open URL, --open URL
  bool rotate = false;                     // rotate, --rotate
  // Reload the front page when a file of the widget changes (run --watch).
  bool watch = false;
  // The platform server of this run: its address (scheme, host, port)
  // serves registrations and the app center (run --platform-server URL).
  std::optional<std::string> platformServer;
  // Development mode for this run, whatever the bundle's setting (--dev).
  bool dev = false;
  // Run the widget's test pages instead of its start page (test-widget).
  bool testWidget = false;
  std::optional<std::string> junitFile;          // --junit FILE
  std::optional<double> testPageTimeoutSeconds;  // --timeout SECONDS

  bool isMessageOnly() const { return pushPayload || openUrl || rotate; }
};

struct CommandLineError {
  std::string message;
};

// Parses the arguments after the program name. A command ("run", "push",
// "open", "rotate", "test-widget") may stand first; it says what the one positional
// argument is. Options may come before or after that argument, and "--"
// ends the options.
std::variant<RunOptions, CommandLineError> parseCommandLine(const std::vector<std::string>& args);

// The usage text printed with errors and for --help.
const char* commandLineUsage();

}  // namespace corvane
