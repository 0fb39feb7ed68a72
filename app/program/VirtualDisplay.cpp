/*
 * Environment variables carry the state between these steps: a rerun recognises itself by one, and
 * WebKit learns the inspector's address from another.
 */
#include "app/program/VirtualDisplay.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/LoopbackPort.h"

namespace fs = std::filesystem;

namespace corvane::program {

bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as no display.
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool underVirtualDisplay() {
  return std::getenv("CORVANE_UNDER_XVFB") != nullptr;
}

int rerunUnderVirtualDisplay(int argc, char** argv) {
  // Set before execvp, which passes the environment on: the second run sees the mark and does not
  // start itself yet again.
  setenv("CORVANE_UNDER_XVFB", "1", 1);
  std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                          const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24")};
  // args keeps a pointer into this string, so it must live until execvp; it takes the place of
  // argv[0].
  std::string self = fs::read_symlink("/proc/self/exe").string();
  args.push_back(self.data());
  for (int i = 1; i < argc; ++i) {
    args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  std::perror("corvane: cannot start xvfb-run for --headless");
  return 1;
}

bool offerRemoteInspector() {
  std::string address;
  if (const char* set = std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"); set != nullptr && *set) {
    address = set;
  } else {
    auto port = freeLoopbackPort(kDefaultInspectorPort);
    if (!port) {
      std::cerr << "corvane: no free port for the inspector" << std::endl;
      return false;
    }
    address = "127.0.0.1:" + std::to_string(*port);
    // WebKit takes the address from the environment, so a port chosen here must be stored there as
    // well as printed.
    setenv("WEBKIT_INSPECTOR_HTTP_SERVER", address.c_str(), 1);
  }
  std::cerr << "inspector: http://" << address << std::endl;
  return true;
}

}  // namespace corvane::program
