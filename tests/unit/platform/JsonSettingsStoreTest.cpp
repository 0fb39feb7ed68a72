#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/JsonSettingsStore.h"
#include "platform/test/TestMainLoop.h"
#include "support/TempDir.h"

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;

// What another process would read from the file now: a fresh store over it.
std::optional<std::string> onDisk(const std::filesystem::path& file, const std::string& key) {
  return JsonSettingsStore(file).get(key);
}

class JsonSettingsStoreTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
  std::filesystem::path file = folder / "Library" / "settings.json";
  test::TestMainLoop loop;
};

TEST_F(JsonSettingsStoreTest, WithoutALoopEveryChangeIsOnDiskAtOnce) {
  JsonSettingsStore store(file);
  store.set("a", "1");
  EXPECT_EQ(onDisk(file, "a"), "1");
  store.remove("a");
  EXPECT_EQ(onDisk(file, "a"), std::nullopt);
  EXPECT_EQ(store.writeCount(), 2u);
}

// A burst of changes, as a thousand downloads make, is one write of the
// whole file once the interval has passed; reads see every change at once.
TEST_F(JsonSettingsStoreTest, ABurstOfChangesIsWrittenOnceAfterTheInterval) {
  JsonSettingsStore store(file, loop);
  for (int i = 0; i < 1000; ++i) {
    store.set("key" + std::to_string(i), std::to_string(i));
  }
  store.remove("key0");
  EXPECT_EQ(store.get("key999"), "999");
  EXPECT_EQ(store.get("key0"), std::nullopt);
  EXPECT_EQ(store.writeCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(file));

  loop.advance(JsonSettingsStore::kWriteInterval - 1ms);
  EXPECT_EQ(store.writeCount(), 0u);
  loop.advance(1ms);
  EXPECT_EQ(store.writeCount(), 1u);
  EXPECT_EQ(onDisk(file, "key999"), "999");
  EXPECT_EQ(onDisk(file, "key0"), std::nullopt);

  // Nothing changed since: no further write however long the loop runs.
  loop.advance(10s);
  EXPECT_EQ(store.writeCount(), 1u);
}

// Writes stay at least the interval apart under a steady stream of
// changes, and the file always holds one whole earlier state.
TEST_F(JsonSettingsStoreTest, SteadyChangesAreWrittenAtMostOncePerInterval) {
  JsonSettingsStore store(file, loop);
  for (int ms = 0; ms < 1000; ms += 10) {
    store.set("progress", std::to_string(ms));
    store.set("time", std::to_string(ms));
    loop.advance(10ms);
    // Both keys come from the same write, so they always agree.
    EXPECT_EQ(onDisk(file, "progress"), onDisk(file, "time"));
  }
  EXPECT_LE(store.writeCount(), 1000u / JsonSettingsStore::kWriteInterval.count());
  EXPECT_GE(store.writeCount(), 4u);
  EXPECT_EQ(onDisk(file, "progress"), "990");
}

// What was written before a crash stays whole; what was still pending is
// lost only up to the interval.
TEST_F(JsonSettingsStoreTest, ACrashLeavesTheLastWrittenStateWhole) {
  auto store = std::make_unique<JsonSettingsStore>(file, loop);
  store->set("written", "yes");
  loop.advance(JsonSettingsStore::kWriteInterval);
  store->set("pending", "yes");
  // A crash now: nobody flushes; the file is read as it is.
  EXPECT_EQ(onDisk(file, "written"), "yes");
  EXPECT_EQ(onDisk(file, "pending"), std::nullopt);
  // (The store is released without a crash here, which writes it.)
  store.reset();
  EXPECT_EQ(onDisk(file, "pending"), "yes");
}

TEST_F(JsonSettingsStoreTest, FlushAndTheEndOfTheStoreWritePendingChanges) {
  {
    JsonSettingsStore store(file, loop);
    store.set("a", "1");
    store.flush();
    EXPECT_EQ(onDisk(file, "a"), "1");
    EXPECT_EQ(store.writeCount(), 1u);
    // The timer of the flushed change writes nothing more.
    loop.advance(1s);
    EXPECT_EQ(store.writeCount(), 1u);
    store.set("b", "2");
  }
  EXPECT_EQ(onDisk(file, "b"), "2");
  EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(JsonSettingsStoreTest, SettingTheSameValueAgainWritesNothing) {
  JsonSettingsStore store(file, loop);
  store.set("a", "1");
  store.flush();
  store.set("a", "1");
  store.remove("missing");
  loop.advance(1s);
  EXPECT_EQ(store.writeCount(), 1u);
}

}  // namespace
}  // namespace corvane::platform
