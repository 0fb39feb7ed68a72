// selectSql of a large table up to the text handed to the page, measured
// against the sqlite3 command-line shell writing the same rows as JSON.
// Prints both times and their ratio; the goal is a ratio of at most 0.75.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/BUtility.h"
#include "plugins/database/Database.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

constexpr int kRows = 100000;
constexpr const char* kQuery = "SELECT id, price, name, qty FROM items";

// One database file for every benchmark of the run.
class BenchDatabase {
 public:
  static BenchDatabase& instance() {
    static BenchDatabase database;
    return database;
  }
  Database& database() { return database_; }
  std::string filePath() const {
    return (folder_.path() / "Documents" / "database" / "bench.db").string();
  }

 private:
  BenchDatabase() {
    BUtility::setQuorelDocument(folder_.path() / "Documents");
    if (!database_.openDataBase("bench.db")) {
      std::fprintf(stderr, "cannot open the benchmark database\n");
      std::abort();
    }
    fill();
  }

  void fill() {
    database_.execSQL("CREATE TABLE items(id INTEGER, price REAL, name TEXT, qty INTEGER)");
    sqlite3* db = nullptr;
    sqlite3_open(filePath().c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      std::string name;
      switch (i % 4) {
        case 0:
          name = "product-" + std::to_string(i);
          break;
        case 1:
          name = "Widget \"Deluxe\" it's no. " + std::to_string(i);
          break;
        case 2:
          name = "中文商品 Ünïcödé ☕ " + std::to_string(i);
          break;
        default:
          name = "line one\\two & three " + std::to_string(i);
          break;
      }
      sqlite3_bind_int64(insert, 1, 1000000000LL + i);
      sqlite3_bind_double(insert, 2, i * 0.37 + 0.01);
      sqlite3_bind_text(insert, 3, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 4, i % 1000);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  testing::TempDir folder_;
  Database database_;
};

void BM_SelectSqlToPageText(benchmark::State& state) {
  Database& database = BenchDatabase::instance().database();
  size_t bytes = 0;
  for (auto _ : state) {
    auto text = database.selectSQL(kQuery, JsonQuoting::ScriptString);
    if (!text) {
      state.SkipWithError("selectSQL failed");
      return;
    }
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SelectSqlToPageText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor time (user and system) of the finished child processes.
double childCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The shell runs in a child process, so its processor time is read from
// the children's usage; under a loaded machine that compares more fairly
// than wall time.
void BM_SqliteShellJson(benchmark::State& state) {
  const std::string command =
      "sqlite3 -json '" + BenchDatabase::instance().filePath() + "' '" + kQuery + "' > /dev/null";
  const double cpuBefore = childCpuSeconds();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the sqlite3 shell failed");
      return;
    }
  }
  state.counters["child_cpu_ms"] = benchmark::Counter((childCpuSeconds() - cpuBefore) * 1e3 /
                                                      static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SqliteShellJson)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output as usual, and the mean wall and processor time of each
// benchmark kept for the comparison printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const double iterations = static_cast<double>(run.iterations);
        Times& times = results[run.run_name.function_name];
        times.wallMs = run.real_accumulated_time * 1e3 / iterations;
        times.cpuMs = run.cpu_accumulated_time * 1e3 / iterations;
        auto child = run.counters.find("child_cpu_ms");
        if (child != run.counters.end()) {
          times.cpuMs = child->second.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  struct Times {
    double wallMs = 0;
    double cpuMs = 0;
  };
  std::map<std::string, Times> results;
};

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  corvane::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& results = reporter.results;
  auto ours = results.find("BM_SelectSqlToPageText");
  auto shell = results.find("BM_SqliteShellJson");
  if (ours != results.end() && shell != results.end()) {
    std::printf("\n%-36s %10s %10s\n", "", "wall ms", "cpu ms");
    std::printf("%-36s %10.2f %10.2f\n", "selectSql, 100000 rows to page text", ours->second.wallMs,
                ours->second.cpuMs);
    std::printf("%-36s %10.2f %10.2f\n", "sqlite3 -json on the same file", shell->second.wallMs,
                shell->second.cpuMs);
    std::printf("%-36s %10.3f %10.3f   (goal: at most 0.75)\n", "ratio",
                ours->second.wallMs / shell->second.wallMs,
                ours->second.cpuMs / shell->second.cpuMs);
  }
  benchmark::Shutdown();
  return 0;
}
