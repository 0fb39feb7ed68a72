#include "app/AuthorPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// Error locations name the author's files, in whichever form the page or
// WebKit wrote the engine's copy; other places are left as they are.
TEST(AuthorPaths, LocationsInTheEngineCopyNameTheAuthorsFiles) {
  const AuthorPaths paths("/home/u/.local/share/123/Library/Corvane.app/widget",
                          "/home/u/my widget");
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Uncaught ReferenceError: x is not defined "
       "(file:///home/u/.local/share/123/Library/Corvane.app/widget/index.html:11:5)",
       "Uncaught ReferenceError: x is not defined (/home/u/my widget/index.html:11:5)"},
      {"failed to load script file:///home/u/.local/share/123/Library/Corvane.app/widget/a.js "
       "and file:///home/u/.local/share/123/Library/Corvane.app/widget/b.js",
       "failed to load script /home/u/my widget/a.js and /home/u/my widget/b.js"},
      {"/home/u/.local/share/123/Library/Corvane.app/widget/tests/fail.html",
       "/home/u/my widget/tests/fail.html"},
      // Not the widget's files: the documents, the bundle, a neighbour.
      {"file:///home/u/.local/share/123/Documents/apps/123/a.txt",
       "file:///home/u/.local/share/123/Documents/apps/123/a.txt"},
      {"file:///home/u/.local/share/123/Library/Corvane.app/error/error.html",
       "file:///home/u/.local/share/123/Library/Corvane.app/error/error.html"},
      {"file:///home/u/.local/share/123/Library/Corvane.app/widget2/x.html",
       "file:///home/u/.local/share/123/Library/Corvane.app/widget2/x.html"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(paths.authorText(c.text), c.expected);
  }
}

// WebKit escapes what a URL path cannot hold; such a home is still known.
TEST(AuthorPaths, AnEscapedCopyIsKnownToo) {
  const AuthorPaths paths("/tmp/corvane-test-Ab1/My Home é/Library/Corvane.app/widget", "/src/w");
  EXPECT_EQ(paths.authorText("Uncaught Error: no (file:///tmp/corvane-test-Ab1/My%20Home%20%C3%A9/"
                             "Library/Corvane.app/widget/tests/fail.html:3:9)"),
            "Uncaught Error: no (/src/w/tests/fail.html:3:9)");
}

}  // namespace
}  // namespace corvane
