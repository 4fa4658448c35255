// The diagnostic log: line format, level filtering, the two files, the file-name boundaries.
#include "LogFiles.h"
#include "plDebug.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Path of the debug log under test. SetUp deletes it and points pldSetDebugFile at it, so each
// test starts from an empty file.
const char* const kTestLog = "c:\\plsupport-log.log";

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(kTestLog);
    ASSERT_TRUE(pldSetDebugFile(kTestLog));
  }
  void TearDown() override {
    // Level 0 and PLD_DEFAULT_LOG are restored before the file is deleted, so later tests do not
    // write into this path.
    pldSetDebugLevel(0);
    pldSetDebugFile(PLD_DEFAULT_LOG);
    DeleteFileA(kTestLog);
  }
  // Strips the date, time and tick header from every line. A line whose header does not parse
  // becomes "", so a format fault shows up as an empty entry in the comparisons.
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const std::string& line : plt::LogLines(kTestLog)) out.push_back(plt::MessageOf(line));
    return out;
  }
};

TEST_F(LogTest, LineHasDateTimeTickHeaderAndCrLf) {
  pldSetDebugLevel(1);
  SYSTEMTIME now;
  GetLocalTime(&now);
  pldLog(1, "Line %d of %s", 7, "format");
  std::string text = plt::LogText(kTestLog);
  char date[16];
  // Builds the "DD-MM-YYYY " prefix with zero-padded day and month. rfind(date, 0) returns 0 only
  // when the text starts with it.
  snprintf(date, sizeof(date), "%02d-%02d-%04d ", now.wDay, now.wMonth, now.wYear);
  ASSERT_EQ(text.rfind(date, 0), 0u) << text;  // (a test run across midnight would fail here)
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(plt::LogLines(kTestLog).size(), 1u);
  EXPECT_EQ(plt::MessageOf(plt::LogLines(kTestLog)[0]), "Line 7 of format");
}

// Which message levels reach the debug log and the exception log, for every setting.
TEST_F(LogTest, LevelsFilterDebugLogAndLevelZeroGoesOnlyToExceptionLog) {
  // For setting s the debug log must hold exactly levels 1..s. Setting 0 expects nothing, and
  // setting 5 expects levels 1 to 5. A level-0 message must reach the exception log once, whatever
  // the setting.
  for (unsigned setting = 0; setting <= 5; ++setting) {
    SCOPED_TRACE("setting " + std::to_string(setting));
    DeleteFileA(kTestLog);
    pldSetDebugLevel(setting);
    // pldSetDebugLevel logs its own entry and exit traces, as the next test shows. Deleting the
    // file again leaves only the pldLog lines.
    DeleteFileA(kTestLog);  // drop the setter's own trace lines
    std::string before = plt::LogText(PLD_EXCEPTION_LOG);
    // The exception log is never cleared. A marker built from the tick count and the setting tells
    // this round's lines apart from earlier runs.
    std::string marker = "filter-" + std::to_string(GetTickCount()) + "-" + std::to_string(setting);
    for (unsigned level = 0; level <= 5; ++level) pldLog(level, "%s level %u", marker.c_str(), level);

    std::vector<std::string> expected;
    for (unsigned level = 1; level <= setting; ++level) expected.push_back(marker + " level " + std::to_string(level));
    EXPECT_EQ(Messages(), expected);
    // Only the text appended after the `before` snapshot is examined. The marker count of 1 proves
    // that levels 1 to 5 never go to the exception log.
    std::string added = plt::LogText(PLD_EXCEPTION_LOG).substr(before.size());
    EXPECT_EQ(plt::CountOf(added, marker + " level 0\r\n"), 1u);
    EXPECT_EQ(plt::CountOf(added, marker), 1u);
  }
}

// Going from 3 to 4 logs only the exit trace, and going from 4 to 2 logs only the entry trace. So
// the entry is filtered by the old level and the exit by the new one.
TEST_F(LogTest, SetDebugLevelTracesWithOldThenNewLevel) {
  pldSetDebugLevel(3);
  DeleteFileA(kTestLog);
  pldSetDebugLevel(4);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Leaving pldSetDebugLevel"});
  EXPECT_EQ(pldGetDebugLevel(), 4u);
  DeleteFileA(kTestLog);
  pldSetDebugLevel(2);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Entered pldSetDebugLevel(2)"});
}

// 1023 characters is the longest accepted name, and it reads back whole into a PLD_MAX_FILE
// buffer. 1024 characters is refused.
TEST_F(LogTest, DebugFileNameOf1023IsAcceptedAnd1024Refused) {
  pldSetDebugLevel(4);
  std::string longest(1023, 'x');
  EXPECT_TRUE(pldSetDebugFile(longest.c_str()));
  char name[PLD_MAX_FILE];
  ASSERT_TRUE(pldGetDebugFile(name, sizeof(name)));
  EXPECT_EQ(std::string(name), longest);

  // Switching back to kTestLog and deleting it makes the refusal traces land at the start of a
  // fresh, readable file.
  ASSERT_TRUE(pldSetDebugFile(kTestLog));
  DeleteFileA(kTestLog);
  std::string tooLong(1024, 'y');
  EXPECT_FALSE(pldSetDebugFile(tooLong.c_str()));
  EXPECT_FALSE(pldSetDebugFile(nullptr));
  // Address 16 cannot be read. The call must return FALSE instead of faulting, and the current
  // name must stay unchanged.
  EXPECT_FALSE(pldSetDebugFile(reinterpret_cast<const char*>(16)));  // not readable
  ASSERT_TRUE(pldGetDebugFile(name, sizeof(name)));
  EXPECT_STREQ(name, kTestLog);  // the old name stays
  std::vector<std::string> messages = Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Entered pldSetDebugFile(" + tooLong + ")");
  EXPECT_EQ(messages[1], "Leaving pldSetDebugFile=FALSE (Log file too long)");
  EXPECT_EQ(messages.back(), "Leaving pldSetDebugFile=FALSE (Log file too long)");
}

TEST_F(LogTest, GetDebugFileNeedsRoomForTheTerminator) {
  pldSetDebugLevel(4);
  size_t length = strlen(kTestLog);
  char exact[64];
  memset(exact, 'z', sizeof(exact));
  // A buffer exactly strlen long has no room for the terminator. The call fails and writes ""
  // rather than a cut-off name.
  EXPECT_FALSE(pldGetDebugFile(exact, unsigned(length)));
  EXPECT_STREQ(exact, "");
  EXPECT_EQ(Messages().back(), "Leaving pldGetDebugFile=FALSE (Buffer too small)");
  char fits[64];
  EXPECT_TRUE(pldGetDebugFile(fits, unsigned(length + 1)));
  EXPECT_STREQ(fits, kTestLog);
}

// The pointer 8 makes formatting fault. Only that line is lost, and "before", the 5000-character
// line and "after" remain as 3 separate messages.
TEST_F(LogTest, FaultingArgumentLosesOnlyItsLineAndLongLinesStayWhole) {
  pldSetDebugLevel(5);
  DeleteFileA(kTestLog);
  pldLog(1, "before");
  pldLog(1, "bad %s argument", reinterpret_cast<const char*>(8));
  std::string big(5000, 'b');
  pldLog(1, "%s", big.c_str());
  pldLog(1, "after");
  std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "before");
  EXPECT_TRUE(messages[1] == big) << "long line of " << messages[1].size() << " characters";
  EXPECT_EQ(messages[2], "after");
}

// The folder does not exist. The name is still accepted, and pldLog neither creates the folder nor
// reports an error.
TEST_F(LogTest, UnwritableFileLosesTheLineSilently) {
  pldSetDebugLevel(5);
  ASSERT_TRUE(pldSetDebugFile("c:\\no-such-folder\\sub\\pl.log"));
  pldLog(1, "lost");
  EXPECT_EQ(GetFileAttributesA("c:\\no-such-folder"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LogTest, DeleteDebugFileStartsAFreshLog) {
  pldSetDebugLevel(1);
  pldLog(1, "old run");
  // After the delete, the next pldLog starts a new file that holds only the later line.
  pldDeleteDebugFile();
  EXPECT_EQ(GetFileAttributesA(kTestLog), INVALID_FILE_ATTRIBUTES);
  pldLog(1, "new run");
  EXPECT_EQ(Messages(), std::vector<std::string>{"new run"});
}

}  // namespace
