#include "app/HomeFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for nullopt) for the life of
// the object, and puts the earlier value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    set(value);
  }
  ~ScopedEnvironment() { set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

class HomeFoldersTest : public ::testing::Test {
 protected:
  // A widget folder whose config.xml carries `widgetAttributes`.
  std::string widgetWith(const std::string& name, const std::string& widgetAttributes) {
    const fs::path dir = folder / name;
    fs::create_directories(dir);
    std::ofstream(dir / "config.xml") << "<widget " << widgetAttributes
                                      << " version=\"1.0\"><content src=\"index.html\"/></widget>";
    return dir.string();
  }
  std::variant<RunFolders, SetupError> foldersOf(const std::string& widget,
                                                 std::optional<std::string> home = std::nullopt) {
    RunOptions options;
    options.widgetDir = widget;
    options.homeDir = std::move(home);
    return runFolders(options, folder / "built");
  }

  testing::TempDir folder;
};

// Each main widget has folders of its own, named after its app id, where the
// XDG variables point or in their places below the user's home.
TEST_F(HomeFoldersTest, EachWidgetHasItsOwnDataAndCacheFolders) {
  const std::string first = widgetWith("first", "appId=\"11112222\"");
  const std::string second = widgetWith("second", "appid=\"org.example.News\"");
  struct Case {
    const char* name;
    std::optional<std::string> dataHome, cacheHome;
    fs::path data, cache;  // where the folders named after the app ids go
  };
  const fs::path user = folder / "user";
  const Case cases[] = {
      {"XDG variables set", (folder / "d").string(), (folder / "c").string(), folder / "d",
       folder / "c"},
      {"XDG variables unset", std::nullopt, std::nullopt, user / ".local/share", user / ".cache"},
      {"XDG variables empty", "", "", user / ".local/share", user / ".cache"},
      {"XDG variables relative, which the rules ignore", "rel/d", "rel/c", user / ".local/share",
       user / ".cache"},
  };
  ScopedEnvironment home("HOME", user.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment data("XDG_DATA_HOME", c.dataHome);
    ScopedEnvironment cache("XDG_CACHE_HOME", c.cacheHome);
    const auto one = foldersOf(first);
    const auto other = foldersOf(second);
    ASSERT_TRUE(std::holds_alternative<RunFolders>(one)) << std::get<SetupError>(one).message;
    ASSERT_TRUE(std::holds_alternative<RunFolders>(other)) << std::get<SetupError>(other).message;
    EXPECT_EQ(std::get<RunFolders>(one).home, c.data / "11112222");
    EXPECT_EQ(std::get<RunFolders>(one).cache, c.cache / "11112222");
    EXPECT_EQ(std::get<RunFolders>(other).home, c.data / "org.example.News");
    EXPECT_EQ(std::get<RunFolders>(other).cache, c.cache / "org.example.News");
  }
}

// A home named on the command line holds everything, caches included, and
// needs no usable app id.
TEST_F(HomeFoldersTest, ANamedHomeHoldsItsOwnCaches) {
  ScopedEnvironment cache("XDG_CACHE_HOME", (folder / "c").string());
  const auto named = foldersOf(widgetWith("w", "appId=\"../x\""), (folder / "h").string());
  ASSERT_TRUE(std::holds_alternative<RunFolders>(named)) << std::get<SetupError>(named).message;
  EXPECT_EQ(std::get<RunFolders>(named).home, folder / "h");
  EXPECT_EQ(std::get<RunFolders>(named).cache, folder / "h" / "Library" / "Caches");
}

// An app id that would leave the data folder, or name none, never becomes a
// path: the run is refused with what to do instead.
TEST_F(HomeFoldersTest, AnAppIdThatCannotNameAFolderIsRefused) {
  ScopedEnvironment data("XDG_DATA_HOME", (folder / "d").string());
  for (const char* attributes : {"", "appId=\"\"", "appId=\"..\"", "appId=\".\"", "appId=\"a/b\"",
                                 "appId=\"../../x\"", "appId=\"a&#10;b\""}) {
    SCOPED_TRACE(attributes);
    const auto refused = foldersOf(widgetWith("w", attributes));
    ASSERT_TRUE(std::holds_alternative<SetupError>(refused));
    EXPECT_NE(std::get<SetupError>(refused).message.find("--home"), std::string::npos);
    EXPECT_NE(std::get<SetupError>(refused).message.find("config.xml"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane
