/*
 * Turns the argument list into RunOptions or the first error met. The first word may pick the
 * command, with run as the default; one pass over the rest then fills the options, and a
 * positional argument goes to the slot that belongs to the command. Whether the command has what
 * it needs, and was given no option of another command, is checked after that pass, so these
 * checks do not depend on the order of the arguments. A push payload is checked last.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace corvane {

const char* commandLineUsage() {
  return "usage: corvane run [WIDGET_DIR] [--home DIR] [--headless] [--quit-after SECONDS]\n"
         "                   [--screenshot FILE] [--inspect] [--watch] [--dev]\n"
         "                   [--platform-server URL]\n"
         "       corvane test-widget WIDGET_DIR [--junit FILE] [--timeout SECONDS] [--home DIR]\n"
         "                                        run the widget's test pages (tests/*.html)\n"
         "       corvane push JSON [--widget DIR] [--home DIR]\n"
         "                                        deliver a push notification to the running "
         "engine\n"
         "       corvane open URL [--widget DIR] [--home DIR]\n"
         "                                        open an address in the running engine\n"
         "       corvane rotate [--widget DIR] [--home DIR]\n"
         "                                        turn the running engine's window a quarter\n"
         "  Without --home a widget's home is $XDG_DATA_HOME/<its app id>; a message reaches\n"
         "  the engine of the widget that --widget names (default: the sample widget).\n";
}

namespace {

// Used only while parsing: it decides where a positional argument goes and which options are
// allowed. The caller sees the outcome through the fields of RunOptions.
enum class Command { Run, Push, Open, Rotate, TestWidget };

// Absent means that the word is no command. The parser then leaves it in the list, so a bare
// widget folder as the first argument works as it does after "run".
std::optional<Command> commandNamed(const std::string& word) {
  if (word == "run") {
    return Command::Run;
  }
  if (word == "push") {
    return Command::Push;
  }
  if (word == "open") {
    return Command::Open;
  }
  if (word == "rotate") {
    return Command::Rotate;
  }
  if (word == "test-widget") {
    return Command::TestWidget;
  }
  return std::nullopt;
}

// A payload that is not JSON would reach the running engine and be dropped
// there without a word to the sender.
std::optional<CommandLineError> checkPushPayload(const std::string& payload) {
  // The throwing form of parse is used because the exception's text goes into the message and
  // tells the sender what is wrong. The parsed document is dropped; the payload is passed on as
  // the original text.
  try {
    [[maybe_unused]] const auto document = nlohmann::json::parse(payload);
  } catch (const nlohmann::json::parse_error& error) {
    return CommandLineError{"the push payload is not valid JSON (" + std::string(error.what()) +
                            ")"};
  }
  return std::nullopt;
}

// Stores a positional value in the field that the command reads. Options can fill the same fields,
// so the slot may be taken before the first positional argument comes: "run --widget a b" is
// refused at "b" just as "run a b" is.
std::optional<CommandLineError> takePositional(Command command, const std::string& value,
                                               RunOptions& options) {
  std::optional<std::string>* slot = nullptr;
  const char* what = "";
  switch (command) {
    case Command::Run:
    case Command::TestWidget:
      slot = &options.widgetDir;
      what = "widget folder";
      break;
    case Command::Push:
      slot = &options.pushPayload;
      what = "push payload";
      break;
    case Command::Open:
      slot = &options.openUrl;
      what = "address";
      break;
    case Command::Rotate:
      return CommandLineError{"rotate takes no argument ('" + value + "')"};
  }
  if (*slot) {
    return CommandLineError{std::string("only one ") + what + " can be given ('" + value + "')"};
  }
  *slot = value;
  return std::nullopt;
}

// Looks at the fields and not at how they were filled, so "test-widget --widget DIR" is as
// complete as "test-widget DIR", and "push --push JSON" as "push JSON". The first rule that fails
// gives the message.
std::optional<CommandLineError> checkCommandComplete(Command command, const RunOptions& options) {
  if (command == Command::Push && !options.pushPayload) {
    return CommandLineError{"push needs a JSON payload"};
  }
  if (command == Command::Open && !options.openUrl) {
    return CommandLineError{"open needs an address"};
  }
  if (command == Command::TestWidget && !options.widgetDir) {
    return CommandLineError{"test-widget needs a widget folder"};
  }
  if (command != Command::TestWidget && (options.junitFile || options.testPageTimeoutSeconds)) {
    return CommandLineError{"--junit and --timeout belong to test-widget"};
  }
  if (command != Command::Run && options.platformServer) {
    return CommandLineError{"--platform-server belongs to run"};
  }
  if (command != Command::Run && options.watch) {
    return CommandLineError{"--watch belongs to run"};
  }
  if (command != Command::Run && command != Command::TestWidget && options.dev) {
    return CommandLineError{"--dev belongs to run and test-widget"};
  }
  return std::nullopt;
}

// The whole text must be one finite number, zero or more. "2.5" gives 2.5; "5s" is refused because
// from_chars stops before the "s", and "-1", "inf" and empty text are refused too.
std::optional<double> secondsOf(const std::string& value) {
  double seconds = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
      seconds < 0) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

std::variant<RunOptions, CommandLineError> parseCommandLine(const std::vector<std::string>& args) {
  RunOptions options;
  size_t i = 0;
  Command command = Command::Run;
  if (!args.empty()) {
    if (auto named = commandNamed(args[0])) {
      command = *named;
      i = 1;
    }
  }
  if (command == Command::Rotate) {
    options.rotate = true;
  }
  // The tests run where nobody watches, on a display of their own when
  // there is none.
  if (command == Command::TestWidget) {
    options.testWidget = true;
    options.headless = true;
  }
  bool optionsEnded = false;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is a positional value, and so is everything after "--": "run -- --dev" names a
    // widget folder called "--dev".
    if (optionsEnded || !a.starts_with("-") || a == "-") {
      if (auto error = takePositional(command, a, options)) {
        return *error;
      }
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--headless") {
      options.headless = true;
    } else if (a == "--inspect") {
      options.inspect = true;
    } else if (a == "--rotate") {
      options.rotate = true;
    } else if (a == "--watch") {
      options.watch = true;
    } else if (a == "--dev") {
      options.dev = true;
    } else if (a == "--widget") {
      // The widget a message is for; for run and test-widget the same as
      // the argument.
      if (i + 1 >= args.size()) {
        return CommandLineError{a + " needs a value"};
      }
      // Together with the check in takePositional() this refuses a second folder whichever of the
      // two forms comes first.
      if (options.widgetDir) {
        return CommandLineError{"only one widget folder can be given ('" + args[i + 1] + "')"};
      }
      options.widgetDir = args[++i];
    } else if (a == "--home" || a == "--screenshot" || a == "--quit-after" || a == "--push" ||
               a == "--open" || a == "--junit" || a == "--timeout" || a == "--platform-server") {
      if (i + 1 >= args.size()) {
        return CommandLineError{a + " needs a value"};
      }
      // The next argument is taken as the value even when it starts with "-", so "--timeout -1"
      // reaches secondsOf() and gets the message about seconds. Moving i on keeps the value from
      // being read again as an argument.
      const std::string& value = args[++i];
      if (a == "--home") {
        options.homeDir = value;
      } else if (a == "--screenshot") {
        options.screenshotFile = value;
      } else if (a == "--push") {
        options.pushPayload = value;
      } else if (a == "--open") {
        options.openUrl = value;
      } else if (a == "--junit") {
        options.junitFile = value;
      } else if (a == "--platform-server") {
        // Only the start of the address is checked, which catches one typed without its scheme,
        // such as "localhost:8080".
        if (!value.starts_with("http://") && !value.starts_with("https://")) {
          return CommandLineError{"--platform-server needs an http:// or https:// address, not '" +
                                  value + "'"};
        }
        options.platformServer = value;
      } else {
        // Only --quit-after and --timeout get here. An option added to the list above needs its
        // own branch before this one, or its value is read as seconds.
        auto seconds = secondsOf(value);
        if (!seconds) {
          return CommandLineError{a + " needs a number of seconds, not '" + value + "'"};
        }
        (a == "--timeout" ? options.testPageTimeoutSeconds : options.quitAfterSeconds) = *seconds;
      }
    } else {
      return CommandLineError{"unknown option '" + a + "'"};
    }
  }
  if (auto error = checkCommandComplete(command, options)) {
    return *error;
  }
  // Covers the payload of the push command and that of the --push option alike.
  if (options.pushPayload) {
    if (auto error = checkPushPayload(*options.pushPayload)) {
      return *error;
    }
  }
  return options;
}

}  // namespace corvane
