// Unpacking speed of a widget-sized archive: our extractor against Info-ZIP
// unzip on the same archive, each into a fresh folder. Prints the figures;
// the goal is to stay within 10 % of unzip. Then the time it takes to refuse
// an archive that expands beyond the default limit (a "zip bomb"), which
// should be about the time to read its directory, with nothing written.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/ZipExtractor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kWords[] = {
    "widget", "window", "function", "return", "var",    "div",    "class",  "span",
    "style",  "margin", "padding",  "color",  "zod",    "script", "onload", "page",
    "button", "image",  "table",    "width",  "height", "left",   "right",  "value",
};

// Text that compresses like real markup and script: words from a small
// vocabulary, with line breaks.
std::string textOfSize(std::mt19937_64& random, size_t size, const char* opening) {
  std::string text = opening;
  while (text.size() < size) {
    text += kWords[random() % std::size(kWords)];
    text += (random() % 12 == 0) ? "\n" : " ";
  }
  text.resize(size);
  return text;
}

// Bytes that deflate can barely shrink, like images and media.
std::string randomBytes(std::mt19937_64& random, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t value = random();
    std::memcpy(bytes.data() + i, &value, 8);
  }
  return bytes;
}

// Compressible binary data: repeated records with a little noise, like
// fonts, databases and uncompressed resources.
std::string structuredBytes(std::mt19937_64& random, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i % 64 < 48) ? (i % 251) : (random() & 0xFF));
  }
  return bytes;
}

void writeFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// About 100 MB in a widget's shape: thousands of small pages, scripts and
// styles in nested folders, some larger compressible files and some media.
size_t generateWidget(const fs::path& root) {
  std::mt19937_64 random(20240601);
  size_t total = 0;
  const char* const kinds[][2] = {{".html", "<!DOCTYPE html><html>"},
                                  {".js", "(function(){"},
                                  {".css", "body{"},
                                  {".xml", "<?xml version=\"1.0\"?>"}};
  for (int i = 0; i < 4000; ++i) {
    const auto& kind = kinds[random() % std::size(kinds)];
    const fs::path folder =
        root / ("module" + std::to_string(i % 40)) / ("part" + std::to_string((i / 40) % 5));
    const size_t size = 512 + random() % 12000;
    writeFile(folder / ("file" + std::to_string(i) + kind[0]), textOfSize(random, size, kind[1]));
    total += size;
  }
  for (int i = 0; i < 16; ++i) {
    const size_t size = (1 + random() % 3) << 20;
    writeFile(root / "data" / ("table" + std::to_string(i) + ".db"), structuredBytes(random, size));
    total += size;
  }
  for (int i = 0; total < 100u << 20; ++i) {
    const size_t size = (1 + random() % 4) << 20;
    writeFile(root / "wgtRes" / "media" / ("clip" + std::to_string(i) + ".jpg"),
              randomBytes(random, size));
    total += size;
  }
  return total;
}

int run(const std::vector<std::string>& arguments, const fs::path& workingFolder) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct TreeSummary {
  size_t files = 0;
  std::uintmax_t bytes = 0;
  bool operator==(const TreeSummary&) const = default;
};

TreeSummary summarise(const fs::path& root) {
  TreeSummary summary;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      ++summary.files;
      summary.bytes += item.file_size();
    }
  }
  return summary;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Five files of 256 MiB of zeros, zipped to about 1 MiB; together they pass
// the default unzip limit. Prints how the extractor refuses them; false
// when it does not.
bool measureBombRefusal(const fs::path& root) {
  constexpr std::uintmax_t kFileSize = 256u << 20;
  constexpr int kFiles = 5;
  const fs::path source = root / "bomb";
  fs::create_directories(source);
  for (int i = 0; i < kFiles; ++i) {
    const fs::path file = source / ("zeros" + std::to_string(i) + ".bin");
    std::ofstream{file};
    // Sparse: the zeros cost no disk space before they are zipped.
    fs::resize_file(file, kFileSize);
  }
  if (run({"zip", "-q", "-r", "bomb.zip", "bomb"}, root) != 0) {
    std::fprintf(stderr, "zip failed\n");
    return false;
  }
  const fs::path destination = root / "out-bomb";
  const auto start = Clock::now();
  const corvane::ExtractReport report =
      corvane::ZipExtractor::extract(root / "bomb.zip", destination);
  const double seconds = secondsSince(start);
  const bool refused = report.outcome == corvane::ExtractOutcome::TooLarge &&
                       report.bytesWritten == 0 && fs::is_empty(destination);
  std::printf("bomb: %.1f MB zipped, %.0f MB expanded: %s in %.3f ms, %llu bytes written\n",
              fs::file_size(root / "bomb.zip") / 1048576.0,
              static_cast<double>(kFileSize * kFiles) / 1048576.0,
              refused ? "refused" : "NOT REFUSED", seconds * 1000.0,
              static_cast<unsigned long long>(report.bytesWritten));
  return refused;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string pattern = (fs::temp_directory_path() / "corvane-zipbench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const size_t generated = generateWidget(root / "widget");
  if (run({"zip", "-q", "-r", "widget.zip", "widget"}, root) != 0) {
    std::fprintf(stderr, "zip failed\n");
    fs::remove_all(root);
    return 1;
  }
  const fs::path archive = root / "widget.zip";
  std::printf("archive: %.1f MB of files, %.1f MB zipped\n", generated / 1048576.0,
              fs::file_size(archive) / 1048576.0);

  std::vector<double> ours;
  std::vector<double> infoZip;
  bool outputsMatch = true;
  const TreeSummary source = summarise(root / "widget");
  for (int round = 0; round < rounds; ++round) {
    const fs::path ourFolder = root / "out-ours";
    const fs::path theirFolder = root / "out-unzip";
    fs::remove_all(ourFolder);
    fs::remove_all(theirFolder);
    ::sync();

    // Alternate which goes first so that neither always inherits the
    // other's pending writeback.
    auto timeOurs = [&] {
      const auto start = Clock::now();
      const bool ok = corvane::ZipExtractor::extract(archive, ourFolder).succeeded();
      ours.push_back(secondsSince(start));
      outputsMatch = outputsMatch && ok;
    };
    auto timeTheirs = [&] {
      fs::create_directories(theirFolder);
      const auto start = Clock::now();
      const int status =
          run({"unzip", "-q", "-o", archive.string(), "-d", theirFolder.string()}, root);
      infoZip.push_back(secondsSince(start));
      outputsMatch = outputsMatch && status == 0;
    };
    if (round % 2 == 0) {
      timeOurs();
      timeTheirs();
    } else {
      timeTheirs();
      timeOurs();
    }
    if (round == 0) {
      outputsMatch = outputsMatch && summarise(ourFolder / "widget") == source &&
                     summarise(theirFolder / "widget") == source;
    }
  }
  const bool bombRefused = measureBombRefusal(root);
  fs::remove_all(root);

  const double oursMedian = median(ours);
  const double theirsMedian = median(infoZip);
  std::printf("rounds: %d (%s)\n", rounds, outputsMatch ? "outputs match" : "OUTPUTS DIFFER");
  std::printf("ZipExtractor:  median %.3f s, best %.3f s\n", oursMedian,
              *std::min_element(ours.begin(), ours.end()));
  std::printf("unzip -q -o:   median %.3f s, best %.3f s\n", theirsMedian,
              *std::min_element(infoZip.begin(), infoZip.end()));
  std::printf("ratio (ours / unzip, medians): %.3f\n", oursMedian / theirsMedian);
  return outputsMatch && bombRefused ? 0 : 1;
}
