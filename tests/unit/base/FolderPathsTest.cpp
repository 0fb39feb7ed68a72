#include <gtest/gtest.h>

#include "UtilityFolders.h"

namespace corvane {
namespace {

TEST(FolderPaths, NamesAreAppendedAsComponents) {
  testing::UtilityFolders folders;
  const std::string bundle = folders.bundle().string();
  EXPECT_EQ(BUtility::getResPath(""), bundle);
  EXPECT_EQ(BUtility::getResPath("plugin.xml"), bundle + "/plugin.xml");
  // A leading slash stays inside the folder: the tool bar asks for "/img/…".
  EXPECT_EQ(BUtility::getResPath("/img/icon.png"), bundle + "/img/icon.png");
  EXPECT_EQ(BUtility::getDocumentsPath("//box"), folders.documents().string() + "/box");
  EXPECT_EQ(BUtility::getDocumentsPath("/"), folders.documents().string());
}

}  // namespace
}  // namespace corvane
