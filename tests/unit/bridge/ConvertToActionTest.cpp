#include <gtest/gtest.h>

#include "base/BUtility.h"
#include "bridge/EUExAction.h"

namespace corvane {
namespace {

struct ActionCase {
  const char* url;
  std::optional<std::string> object;
  std::optional<std::string> method;
  std::vector<std::string> arguments;
};

class ConvertToActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ConvertToActionTest, SplitsHostAndUnescapesArguments) {
  const ActionCase& c = GetParam();
  EUExAction action = BUtility::convertToAction(c.url);
  EXPECT_EQ(action.mClassName, c.object);
  EXPECT_EQ(action.mMethodName, c.method);
  EXPECT_EQ(action.mArguments, c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ConvertToActionTest,
    ::testing::Values(
        ActionCase{
            "zod://zodWindow.open/?a&b%26c&%E4%BD%A0", "zodWindow", "open", {"a", "b&c", "你"}},
        ActionCase{"zod://zodWindow.open/", "zodWindow", "open", {}},
        ActionCase{"zod://zodWindow.open/?", "zodWindow", "open", {""}},
        ActionCase{"zod://zodWindow.open/?&", "zodWindow", "open", {"", ""}},
        // Letter case is kept; further dots are ignored.
        ActionCase{"zod://ZodObj.MeThod.extra/?x", "ZodObj", "MeThod", {"x"}},
        // "+" stays a plus; the path and fragment play no part.
        ActionCase{"zod://zodA.b/some/path?1+1%3D2#frag", "zodA", "b", {"1+1=2"}},
        // A stray percent stays as written; bytes that are not UTF-8 keep the piece as sent.
        ActionCase{"zod://zodA.b/?100%&%ZZ&%FF", "zodA", "b", {"100%", "%ZZ", "%FF"}},
        ActionCase{"zod://nodot/?a", std::nullopt, std::nullopt, {"a"}},
        ActionCase{"zod:///?a", std::nullopt, std::nullopt, {"a"}}));

}  // namespace
}  // namespace corvane
