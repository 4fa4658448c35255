// The pager's copy of the log starts with no debug file: debug lines go nowhere until a file is
// set, exception reports still reach the exception log.
#include "LogFiles.h"
#include "plDebug.h"
#include <gtest/gtest.h>

TEST(EmptyDefaultLog, WritesOnlyExceptionReportsUntilAFileIsSet) {
  char name[PLD_MAX_FILE] = "x";
  ASSERT_TRUE(pldGetDebugFile(name, sizeof(name)));
  EXPECT_STREQ(name, "");

  std::string marker = "empty-default-" + std::to_string(GetTickCount());
  std::string defaultBefore = plt::LogText(PLD_DEFAULT_LOG);
  std::string exceptBefore = plt::LogText(PLD_EXCEPTION_LOG);
  pldSetDebugLevel(5);
  pldLog(1, "%s debug", marker.c_str());
  pldLog(0, "%s report", marker.c_str());
  EXPECT_EQ(plt::CountOf(plt::LogText(PLD_DEFAULT_LOG), marker), plt::CountOf(defaultBefore, marker));
  EXPECT_EQ(plt::CountOf(plt::LogText(PLD_EXCEPTION_LOG).substr(exceptBefore.size()), marker + " report"), 1u);

  const char* file = "c:\\plsupport-empty.log";
  DeleteFileA(file);
  ASSERT_TRUE(pldSetDebugFile(file));
  pldLog(1, "%s now", marker.c_str());
  EXPECT_EQ(plt::CountOf(plt::LogText(file), marker + " now"), 1u);
  pldSetDebugLevel(0);
  DeleteFileA(file);
}
