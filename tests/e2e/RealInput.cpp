/*
 * Sends input to a window by running xdotool, and runs the program under test in the background. A
 * gesture waits for its xdotool runs to end, and its result says only whether they succeeded, not
 * whether the window reacted. The background program writes to files, which are read afresh while
 * it runs. Waiting for a window, for output or for the exit all goes through eventually().
 */
#include "RealInput.h"

#include <fcntl.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace corvane::e2e {

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 50ms;
// Between the steps of a drag, so that GTK sees each as its own motion.
constexpr const char* kStepPause = "0.05";

// The status stays -1 when the program could not be started or was ended by a signal.
struct Ran {
  int status = -1;
  std::string out;
};

// Runs a program to its end and collects its standard output.
Ran runProgram(const std::vector<std::string>& argv) {
  Ran ran;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    return ran;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  // The child has no use for the read end; its output goes through the write end duplicated above.
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) {
    // The spawn call takes char* but does not change the text; the pointers borrow from argv,
    // which outlives the call.
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return ran;
  }
  char buffer[4096];
  // Reads to the end before waiting for the exit: a child that filled the pipe would otherwise
  // block while this side waited for it. The end is seen only because the parent's own write end
  // is already closed.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    ran.out.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    ran.status = WEXITSTATUS(status);
  }
  return ran;
}

bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return runProgram(args).status == 0;
}

}  // namespace

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The condition is tested before the clock, so it runs at least once even with a zero limit. With
// an instant condition and a limit of 120 ms, the tests fall at about 0, 50, 100 and 150 ms, and
// the last one gives up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

std::optional<RealInput> RealInput::findWindow(const std::string& title,
                                               std::chrono::milliseconds limit) {
  std::optional<RealInput> found;
  eventually(
      [&] {
        const Ran ran =
            runProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        std::istringstream ids(ran.out);
        std::string id;
        // When several windows match, the first id listed is taken.
        if (ran.status == 0 && (ids >> id)) {
          found = RealInput(id);
        }
        return found.has_value();
      },
      limit);
  return found;
}

bool RealInput::click(int x, int y) const {
  return xdotool(
      {"mousemove", "--window", windowId_, std::to_string(x), std::to_string(y), "click", "1"});
}

// The pause is part of the xdotool command, so this call blocks for the whole press; 1500 ms is
// passed as 1.500000 seconds.
bool RealInput::hold(int x, int y, std::chrono::milliseconds duration) const {
  return xdotool({"mousemove", "--window", windowId_, std::to_string(x), std::to_string(y),
                  "mousedown", "1", "sleep", std::to_string(duration.count() / 1000.0), "mouseup",
                  "1"});
}

bool RealInput::wheel(int x, int y, Wheel direction, int notches) const {
  // X servers send the wheel as buttons 4 (up) and 5 (down).
  return xdotool({"mousemove", "--window", windowId_, std::to_string(x), std::to_string(y), "click",
                  "--repeat", std::to_string(notches), "--delay", "40",
                  direction == Wheel::Up ? "4" : "5"});
}

// The whole gesture is one xdotool run. There is a pause before each point and one more before the
// release, so two points take at least 0.15 seconds. With no points it presses and releases in
// place.
bool RealInput::drag(int fromX, int fromY, const std::vector<std::pair<int, int>>& via) const {
  std::vector<std::string> args = {
      "mousemove",           "--window",  windowId_, std::to_string(fromX),
      std::to_string(fromY), "mousedown", "1"};
  for (const auto& [x, y] : via) {
    args.insert(args.end(), {"sleep", kStepPause, "mousemove", "--window", windowId_,
                             std::to_string(x), std::to_string(y)});
  }
  args.insert(args.end(), {"sleep", kStepPause, "mouseup", "1"});
  return xdotool(args);
}

bool RealInput::resize(int width, int height) const {
  return xdotool({"windowsize", windowId_, std::to_string(width), std::to_string(height)});
}

bool RealInput::key(const std::string& combination) const {
  // Without a window manager the focus is given directly; the key then
  // travels through XTest like a real key press.
  return xdotool({"windowfocus", windowId_}) && xdotool({"key", combination});
}

bool RealInput::type(const std::string& text) const {
  return xdotool({"windowfocus", windowId_}) && xdotool({"type", "--delay", "20", text});
}

// The given variables are laid over the inherited environment. The output folder must already
// exist, since opening the files does not create it; without it the start fails and started() is
// false.
BackgroundProgram::BackgroundProgram(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& environment,
    const std::filesystem::path& outputFolder)
    : out_(outputFolder / "stdout.txt"), err_(outputFolder / "stderr.txt") {
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    envText.emplace_back(*e);
  }
  for (const auto& [name, value] : environment) {
    // Removes the inherited entry so that the name occurs once. The "=" keeps HOME from also
    // removing HOMEPAGE.
    std::erase_if(envText, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    envText.push_back(name + "=" + value);
  }
  // Pointers are taken only now that envText is complete; adding an entry later could move the
  // strings and leave them dangling.
  std::vector<char*> env;
  for (auto& entry : envText) {
    env.push_back(entry.data());
  }
  env.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Truncated at the start, or text from an earlier run in the same folder would satisfy
  // waitForOutput.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Unlike posix_spawnp above, this does not search PATH, so argv[0] has to be a path to the
  // program.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram() {
  // Once the exit has been collected the process id may belong to another program, so only a child
  // not yet waited for is killed.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Searches the whole file each time, so text written before the call counts at once.
bool BackgroundProgram::waitForOutput(const std::string& text,
                                      std::chrono::milliseconds limit) const {
  return eventually([&] { return output().find(text) != std::string::npos; }, limit);
}

std::optional<int> BackgroundProgram::waitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) {
    return std::nullopt;
  }
  int status = 0;
  const bool ended = eventually(
      [&] {
        if (reaped_) {
          return true;
        }
        // WNOHANG returns at once while the child still runs, which leaves the time limit to
        // eventually(). Running out of time does not stop the program, so a caller can wait again.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          reaped_ = true;
        }
        return reaped_;
      },
      limit);
  if (!ended || !WIFEXITED(status)) {
    return std::nullopt;
  }
  return WEXITSTATUS(status);
}

std::string BackgroundProgram::output() const {
  return readText(out_);
}

std::string BackgroundProgram::errors() const {
  return readText(err_);
}

}  // namespace corvane::e2e
