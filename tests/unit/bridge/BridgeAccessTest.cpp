// Which pages and frames may use a widget's native bridge.
#include <gtest/gtest.h>

#include "base/AppContainer.h"
#include "bridge/BridgeAccess.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

// An origin is listed when scheme, host and port all agree with an entry. The flag of an entry
// additionally admits hosts below its own, at any depth.
TEST(BridgeAccessTest, ListedOriginsMatchSchemeHostAndPort) {
  const std::vector<WidgetAccess> access = {{"https://example.com", true},
                                            {"http://127.0.0.1:8080", false}};
  struct Case {
    const char* origin;
    bool listed;
  };
  const Case cases[] = {
      {"https://example.com", true},
      {"https://EXAMPLE.com", true},
      {"https://example.com:443", true},
      {"https://api.example.com", true},
      {"https://a.b.example.com", true},
      {"http://example.com", false},  // another scheme
      {"https://example.com:8443", false},
      {"https://badexample.com", false},  // not below the listed host
      {"https://example.com.evil.net", false},
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1", false},
      {"http://sub.127.0.0.1:8080", false},  // subdomains not allowed there
      {"null", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(originListed(access, c.origin), c.listed) << c.origin;
  }
  // The same subdomain passed above; here the flag is off, so only the exact host would match.
  EXPECT_FALSE(originListed({{"https://example.com", false}}, "https://api.example.com"));
  // The entry "*" matches everything tried here, even the "null" origin of pages without a host.
  EXPECT_TRUE(originListed({{"*", false}}, "null"));
  EXPECT_TRUE(originListed({{"*", false}}, "https://anywhere.example"));
  EXPECT_FALSE(originListed({}, "https://example.com"));
}

// The host is lowercased and a default port dropped, so the results can be compared as text.
// Addresses of file:, data: and about: have no such origin and give "null".
TEST(BridgeAccessTest, OriginsOfAddressesAreSerialisedAsTheWebEngineDoes) {
  EXPECT_EQ(originOfUrl("https://Example.com/a/b?c#d"), "https://example.com");
  EXPECT_EQ(originOfUrl("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080");
  EXPECT_EQ(originOfUrl("http://host:80/x"), "http://host");
  EXPECT_EQ(originOfUrl("file:///home/a.html"), "null");
  EXPECT_EQ(originOfUrl("data:text/html,hi"), "null");
  EXPECT_EQ(originOfUrl("about:blank"), "null");
}

// Follows bridgeRight through its three answers. File pages are judged by where their path leads,
// web pages by the origin the frame reports, and what fits neither is refused. Only folders are
// created, so the pages named need not exist.
TEST(BridgeAccessTest, WidgetPagesAreFilesInTheApplicationsFolders) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / "bundle" / "widget");
  std::filesystem::create_directories(home.path() / "Documents");
  const auto container = base::AppContainer::forEngine(home.path(), home.path() / "bundle",
                                                       home.path() / "bundle" / "widget");
  WWidget widget;
  widget.accessOrigins = {{"https://listed.example", false}};
  const std::string root = "file://" + home.path().string();
  struct Case {
    platform::FrameIdentity frame;
    BridgeRight right;
  };
  // The three "../" steps climb from widget past bundle and the home folder, so that page is
  // refused although its address begins with an allowed folder. Query and fragment do not count
  // towards the path. An about:blank frame has no path: with a "null" origin the answer depends on
  // the frame's first member, while a listed origin is accepted even when that member is false.
  const Case cases[] = {
      {{true, root + "/bundle/widget/index.html", "null"}, BridgeRight::WidgetPage},
      {{false, root + "/bundle/widget/frame.html?x#y", "null"}, BridgeRight::WidgetPage},
      {{true, root + "/Documents/widgets/1/index.html", "null"}, BridgeRight::WidgetPage},
      {{true, root + "/bundle/widget/../../../outside.html", "null"}, BridgeRight::Refused},
      {{true, "file:///etc/passwd", "null"}, BridgeRight::Refused},
      {{true, "about:blank", "null"}, BridgeRight::WidgetPage},
      {{false, "about:blank", "null"}, BridgeRight::Refused},
      {{false, "about:blank", "https://listed.example"}, BridgeRight::ListedOrigin},
      {{true, "https://listed.example/page", "https://listed.example"}, BridgeRight::ListedOrigin},
      {{false, "https://other.example/page", "https://other.example"}, BridgeRight::Refused},
      {{false, "data:text/html,x", "null"}, BridgeRight::Refused},
      // A frame reports its own origin; an address that pretends to be
      // local does not make a web page one.
      {{false, "https://other.example/file:///x", "https://other.example"}, BridgeRight::Refused},
  };
  for (const Case& c : cases) {
    // The address is printed on failure because several rows share the same origin.
    EXPECT_EQ(bridgeRight(c.frame, &widget, &container), c.right) << c.frame.url;
  }
  // Without a widget no origin is listed.
  EXPECT_EQ(
      bridgeRight({true, "https://listed.example/", "https://listed.example"}, nullptr, &container),
      BridgeRight::Refused);
}

}  // namespace
}  // namespace corvane
