// pl.exe start-up, single instance and forwarding, orderly shutdown, the log at start and the
// report of an earlier run's internal failures.
#include <gtest/gtest.h>
#include <regex>
#include "E2e.h"
#include "TestSupport.h"
#include "plWire.h"

namespace {

const char* const kLog = "c:\\plurana-e2e.log";

class Startup : public e2e::Session {
 protected:
  Startup() : Session(kLog) {}
  static std::string SecondInstance(const std::string& args) {
    return "\"" + plt::BinPath("pl.exe") + "\" " + args;
  }
};

TEST_F(Startup, RunsOnceWithItsWindowAndStopsInOrder) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  DWORD handle = 0, started = 0;
  ASSERT_TRUE(plt::GetDword("Settings", PL_REG_HWND, &handle));
  EXPECT_EQ(HWND(UINT_PTR(handle)), pl.Window());
  ASSERT_TRUE(plt::GetDword("Settings", PL_REG_STARTED, &started));
  EXPECT_EQ(started, 1u);
  EXPECT_FALSE(IsWindowVisible(pl.Window()));
  EXPECT_EQ(UINT_PTR(GetPropA(pl.Window(), PL_PROP_NUMBER_OF_DESKTOPS)), 5u);

  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, PL_MUTEX_NAME);
  EXPECT_NE(mutex, nullptr);
  if (mutex) CloseHandle(mutex);

  plt::SetDword("Settings", "CurrentDesktop", 3);
  ASSERT_TRUE(pl.Close());
  EXPECT_FALSE(plt::ValueExists("Settings", PL_REG_STARTED));
  DWORD current = 99;
  ASSERT_TRUE(plt::GetDword("Settings", "CurrentDesktop", &current));
  EXPECT_EQ(current, 0u);
  mutex = OpenMutexA(SYNCHRONIZE, FALSE, PL_MUTEX_NAME);
  EXPECT_EQ(mutex, nullptr);
  if (mutex) CloseHandle(mutex);
}

TEST_F(Startup, SecondInstanceForwardsItsParameterAndExits) {
  EnableLog(4);
  plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  ASSERT_TRUE(pl.Started());

  struct Case {
    const char* arg;
    const char* logged;        // line the running instance writes, or null
    const char* startCommand;  // StartCommand afterwards, or null for none
  } cases[] = {
      {"4", "Entered CPLMain::OnExternalMessage(1, 4)", nullptr},
      {"ab", nullptr, nullptr},
      // The program started on desktop 2 ends by itself, leaving nothing behind.
      {"\"2,cmd /c exit\"", "Entered CPLMain::OnExternalMessage(2, 0)", "2,cmd /c exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    plt::Process second(SecondInstance(c.arg), false);
    DWORD code = 0;
    ASSERT_TRUE(second.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
    if (c.logged) {
      EXPECT_TRUE(plt::WaitUntil([&] { return LogHas(c.logged); }));
    }
    std::string command;
    bool has = plt::GetString("Settings", PL_REG_START_COMMAND, &command);
    if (c.startCommand) {
      EXPECT_TRUE(has);
      EXPECT_EQ(command, c.startCommand);
    } else {
      EXPECT_FALSE(has);
    }
  }
  ASSERT_TRUE(Settle(pl.Window()));
  EXPECT_FALSE(LogHas("OnExternalMessage(1, 0)")) << "a two-character parameter must be ignored";
}

// A second start made while the first is still starting (here it asks about its start-menu
// folder) waits for it and is carried out, instead of finding no window and ending unheard.
TEST_F(Startup, ASecondStartWhileTheFirstIsStartingIsCarriedOut) {
  plt::SetString("Settings", "StartMenuFolder", "c:\\gone\\Plurana");
  plt::Process second;
  bool answered = false;
  plt::Plurana pl("", false, [&] {
    if (answered || !plt::FindTopWindow("Plurana - Start Menu Folder")) return;
    second.Start(SecondInstance("3"), false);
    // A second start that gives up at once has ended by now.
    plt::WaitUntil([&] { return !second.Running(); }, 2000);
    answered = plt::AnswerBox("Plurana - Start Menu Folder", "&No", 0);
  });
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(answered);
  EXPECT_TRUE(e2e::WaitCurrent(3)) << "the second start's desktop";
  DWORD code = 99;
  EXPECT_TRUE(second.WaitExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

TEST_F(Startup, MultipleInstancesWhenAllowed) {
  plt::SetDword("Settings", "AllowMultipleInstances", 1);
  plt::Plurana first;
  ASSERT_TRUE(first.Started());
  plt::Plurana second;
  ASSERT_TRUE(second.Started()) << "a second full instance runs";
  EXPECT_NE(first.Window(), second.Window());
}

TEST_F(Startup, LogStartsFreshWithTimestampedLines) {
  EnableLog(5);
  {
    HANDLE f = CreateFileA(kLog, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, "stale line\r\n", 12, &n, nullptr);
    CloseHandle(f);
  }
  {
    plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
    ASSERT_TRUE(pl.Started());
  }
  auto lines = plt::ReadLines(kLog);
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(LogHas("stale line")) << "every start begins a new debug log";
  std::regex format(R"(\d{2}-\d{2}-\d{4} \d{2}\.\d{2}:\d{2} \(-?\d+\): .+)");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, format)) << line;
  EXPECT_TRUE(LogHas("Entered CPLMain::OnCreate"));
  EXPECT_TRUE(LogHas("Leaving CPLMain::Shutdown"));
}

TEST_F(Startup, DebugWarningDisableTurnsLoggingOffForThisRun) {
  EnableLog(4);
  plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "Disable", 0); });
  ASSERT_TRUE(pl.Started());
  size_t before = plt::ReadLines(kLog).size();
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, 4, 0);
  // A switch after it, which logs plenty at this level, is handled after the code: by its end
  // both have been through the logging.
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_EQ(plt::ReadLines(kLog).size(), before);
  DWORD level = 0;
  plt::GetDword("Settings", "DebugLevel", &level);
  EXPECT_EQ(level, 4u) << "the stored level is kept";
}

TEST_F(Startup, NewerExceptionLogIsReportedOnce) {
  struct Reporting {
    Reporting() { plt::Plurana::reportEarlierFailures = true; }
    ~Reporting() { plt::Plurana::reportEarlierFailures = false; }
  } reporting;
  EnableLog(1);
  plt::SetString("Settings", "DebugFile", kLog);
  {
    HANDLE f = CreateFileA(kLog, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
  }
  // Plant an exception log newer than any report.
  {
    HANDLE f = CreateFileA("c:\\plexcept.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, "planted\r\n", 9, &n, nullptr);
    CloseHandle(f);
  }
  bool reported = false;
  {
    plt::Plurana pl("", false, [&] { reported |= plt::AnswerBox("Plurana - Internal Errors", "OK", 0); });
    ASSERT_TRUE(pl.Started());
  }
  EXPECT_TRUE(reported);
  EXPECT_TRUE(plt::ValueExists("Settings", "LastExceptionReport"));
  EXPECT_NE(GetFileAttributesA((std::string(kLog) + ".bak").c_str()), INVALID_FILE_ATTRIBUTES);

  reported = false;
  {
    EnableLog(4);  // for Settle
    plt::Plurana pl("", false, [&] {
      reported |= plt::AnswerBox("Plurana - Internal Errors", "OK", 0);
      plt::AnswerBox("Plurana - Debug Logging", "OK", 0);
    });
    ASSERT_TRUE(pl.Started());
    // Nor later: by the time pl.exe has handled everything posted to it since its start, a box
    // shown from any of it would exist (its modal loop is where the marker is handled).
    ASSERT_TRUE(Settle(pl.Window()));
    reported |= plt::FindTopWindow("Plurana - Internal Errors", pl.Proc().Pid(), false) != nullptr;
  }
  EXPECT_FALSE(reported) << "the same failures are reported once";
}

TEST_F(Startup, QuickConfigShowsAndStoresItsCheckBox) {
  plt::Plurana pl("", true, [] {
    HWND dlg = plt::FindTopWindow("Plurana - QuickConfig");
    if (!dlg) return;
    if (IsDlgButtonChecked(dlg, 1002) == BST_CHECKED) SendMessageA(GetDlgItem(dlg, 1002), BM_CLICK, 0, 0);
    plt::ClickButton(dlg, "O&K");
  });
  ASSERT_TRUE(pl.Started());
  DWORD show = 1;
  ASSERT_TRUE(plt::GetDword("Settings", "EnableQuickConfig", &show));
  EXPECT_EQ(show, 0u);
}

}  // namespace
