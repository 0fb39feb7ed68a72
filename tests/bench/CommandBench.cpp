// The engine-side cost of one command: parse the command URL, dispatch it to
// a plugin and format the callback line it sends back.
#include <benchmark/benchmark.h>

#include "base/BUtility.h"
#include "bridge/EUExAction.h"
#include "support/EUExEcho.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

void BM_ParseCommandUrl(benchmark::State& state) {
  const std::string url = "zod://zodEcho.echoCount/?opid%201&wgt%3A%2F%2Fdata%2Ffile.txt&%E4%BD%A0";
  for (auto _ : state) {
    EUExAction action = BUtility::convertToAction(url);
    benchmark::DoNotOptimize(action);
  }
}
BENCHMARK(BM_ParseCommandUrl);

// Hands one command over again and again as the page's bridge script does;
// the recorded lines are dropped now and then, off the clock.
void runCommand(benchmark::State& state, const std::string& url) {
  testing::PluginHarness harness;
  harness.registerPlugin<testing::EUExEcho>("EUExEcho");
  auto& web = harness.web();
  size_t n = 0;
  for (auto _ : state) {
    web.playCommand(url.substr(std::string("zod://").size()));
    if (++n % 1024 == 0) {
      state.PauseTiming();
      web.clearEvaluated();
      state.ResumeTiming();
    }
  }
}

void BM_OneCommandRoundTrip(benchmark::State& state) {
  runCommand(state, "zod://zodEcho.echoCount/?opid%201&wgt%3A%2F%2Fdata%2Ffile.txt&%E4%BD%A0");
  state.counters["goal_us"] = 2.0;
}
BENCHMARK(BM_OneCommandRoundTrip);

void BM_TextCallbackLine(benchmark::State& state) {
  runCommand(state, "zod://zodEcho.echo/?a%20line%20with%20%27quotes%27%0Aand%20more");
}
BENCHMARK(BM_TextCallbackLine);

// Escaping a 10 MB text for a callback line.
void BM_EscapeTenMegabytes(benchmark::State& state) {
  std::string text;
  const std::string line = "The quick brown fox 'quoted' \"twice\" \\ 你好\n";
  while (text.size() < 10 * 1024 * 1024) {
    text += line;
  }
  for (auto _ : state) {
    auto escaped = BUtility::getTransferredString(text);
    benchmark::DoNotOptimize(escaped);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EscapeTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
