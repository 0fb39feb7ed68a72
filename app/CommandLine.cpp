#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace corvane {

const char* commandLineUsage() {
  return "usage: corvane run [WIDGET_DIR] [--home DIR] [--headless] [--quit-after SECONDS]\n"
         "                   [--screenshot FILE] [--inspect]\n"
         "       corvane push JSON     deliver a push notification to the running engine\n"
         "       corvane open URL      open an address in the running engine\n";
}

std::variant<RunOptions, CommandLineError> parseCommandLine(const std::vector<std::string>& args) {
  RunOptions options;
  size_t i = 0;
  if (!args.empty() && args[0] == "run") {
    i = 1;
  }
  auto needValue = [&](const std::string& flag) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      return std::nullopt;
    }
    (void)flag;
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") {
      options.headless = true;
    } else if (a == "--inspect") {
      options.inspect = true;
    } else if (a == "--rotate") {
      options.rotate = true;
    } else if (a == "--home" || a == "--screenshot" || a == "--quit-after" || a == "--push" ||
               a == "--open") {
      auto value = needValue(a);
      if (!value) {
        return CommandLineError{a + " needs a value"};
      }
      if (a == "--home") {
        options.homeDir = *value;
      } else if (a == "--screenshot") {
        options.screenshotFile = *value;
      } else if (a == "--push") {
        options.pushPayload = *value;
      } else if (a == "--open") {
        options.openUrl = *value;
      } else {
        double seconds = 0;
        auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
        if (ec != std::errc() || end != value->data() + value->size() || !std::isfinite(seconds) ||
            seconds < 0) {
          return CommandLineError{"--quit-after needs a number of seconds, not '" + *value + "'"};
        }
        options.quitAfterSeconds = seconds;
      }
    } else if (a.starts_with("-")) {
      return CommandLineError{"unknown option '" + a + "'"};
    } else if (!options.widgetDir) {
      options.widgetDir = a;
    } else {
      return CommandLineError{"only one widget folder can be given ('" + a + "')"};
    }
  }
  return options;
}

}  // namespace corvane
