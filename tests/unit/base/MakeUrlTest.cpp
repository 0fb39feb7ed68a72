/*
 * Pins down how BUtility joins a page address with a reference and how it strips an address to its
 * basic parts. The joining rules are simpler than standard URL resolution, and the tables record
 * the differences, doubled slashes included. References with a scheme of their own bypass the
 * joining, and an absent argument yields an absent result.
 */
#include <gtest/gtest.h>

#include "base/BUtility.h"

namespace corvane {
namespace {

struct MakeUrlCase {
  const char* base;
  const char* relative;
  const char* expected;
};

TEST(MakeUrl, ResolvesReferencesAgainstThePage) {
  const MakeUrlCase cases[] = {
      {"http://h/a/b/c.html", "d.html", "http://h/a/b/d.html"},
      {"http://h/a/b/c.html", "../d.html", "http://h/a/d.html"},
      {"http://h/a/b/c.html", "../../d.html", "http://h/d.html"},
      // Cutting stops at the host however many steps are asked for.
      {"http://h/a/b/c.html", "../../../../d.html", "http://h/d.html"},
      {"http://h/a/b/c.html", "/x.html", "http://h/x.html"},
      {"http://h", "/x.html", "http://h/x.html"},
      {"http://h:8080/a/b.html?q=/z", "/x.html", "http://h:8080/x.html"},
      // A "../" anywhere in the reference counts as a step up.
      {"http://h/a/b/c.html", "e/../d.html", "http://h/a/d.html"},
      // The leading-slash rule applies to "http://" bases only.
      {"file:///var/m/a.html", "/x.html", "file:///var/m//x.html"},
      {"https://h/a/b.html", "/x.html", "https://h/a//x.html"},
      {"file:///var/m/a.html", "d.html", "file:///var/m/d.html"},
      {"file:///var/m/a.html", "../../../../d.html", "file:///d.html"},
      // A base without a path keeps its host: the reference cannot name one.
      {"http://h", "evil.example/x.html", "http://h/evil.example/x.html"},
      {"http://h", "../d.html", "http://h/d.html"},
      {"http://h/", "d.html", "http://h/d.html"},
      {"http://h/a/b.html", "", "http://h/a/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
    EXPECT_EQ(BUtility::makeUrl(std::string(c.base), std::string(c.relative)),
              std::optional<std::string>(c.expected));
  }
}

TEST(MakeUrl, LeavesSelfContainedReferencesAlone) {
  // These come back byte for byte, even with "../" inside, so the scheme check has to come before
  // any step is counted. The data: entry shows that a scheme without "//" is recognised too.
  for (const char* reference :
       {"wgt://f.txt", "wgts://w/index.html", "res://img.png", "box://a/../b.txt",
        "https://other/x", "http://other/../x", "data:text/plain,a/../b"}) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(BUtility::makeUrl(std::string("http://h/a/b.html"), std::string(reference)),
              std::optional<std::string>(reference));
  }
}

// Absent differs from empty: an empty reference gives the page's folder, as in the last row of the
// first table.
TEST(MakeUrl, AbsentArgumentGivesAbsent) {
  EXPECT_EQ(BUtility::makeUrl(std::nullopt, std::string("d.html")), std::nullopt);
  EXPECT_EQ(BUtility::makeUrl(std::string("http://h/a.html"), std::nullopt), std::nullopt);
}

TEST(MakeSpecUrl, RebuildsFromSchemeHostPortAndPath) {
  // Query and fragment are dropped and an explicit port is kept. Text that is not an address is
  // returned as it came.
  const std::pair<const char*, const char*> cases[] = {
      {"http://h:8080/a/b.html?q=1#top", "http://h:8080/a/b.html"},
      {"https://h/a", "https://h/a"},
      {"https://h", "https://h"},
      {"file:///var/a.txt", "file:///var/a.txt"},
      {"not a url", "not a url"},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(BUtility::makeSpecUrl(url), expected);
  }
}

}  // namespace
}  // namespace corvane
