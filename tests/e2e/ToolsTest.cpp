// plcmd.exe and PLISEX.dll against the real pl.exe: windows moved and copied by title from the
// command line, and a setup program testing for and stopping the running program.
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include "E2e.h"
#include "PLDeskPassword.h"
#include "plWire.h"
#include "resource.h"

namespace {

using e2e::MapOf;
using e2e::Visible;

int Plcmd(const std::string& args, std::string* out) {
  return plt::RunAndCapture("\"" + plt::BinPath("plcmd.exe") + "\" " + args, out);
}

class Tools : public testing::Test {
 protected:
  void SetUp() override { plt::ResetStoredState(); }
};

TEST_F(Tools, PlcmdMovesAndCopiesWindowsOfTheRunningProgram) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND one = app.Create("window title=\"Plcmd One\"");
  HWND a = app.Create("window title=\"Prefix A\"");
  HWND b = app.Create("window title=\"Prefix B\" x=300");
  ASSERT_TRUE(one && a && b);

  std::string out;
  EXPECT_EQ(Plcmd("move 2 \"Plcmd One\"", &out), 0) << out;
  EXPECT_NE(out.find("1 window(s) moved/copied"), std::string::npos) << out;
  EXPECT_TRUE(plt::WaitUntil([&] { return !Visible(one); })) << "moved off the current desktop";
  EXPECT_EQ(MapOf(one), 1u << 1);

  EXPECT_EQ(Plcmd("copy all \"Prefix*\"", &out), 0) << out;
  EXPECT_NE(out.find("2 window(s) moved/copied"), std::string::npos) << out;
  for (HWND w : {a, b}) {
    EXPECT_EQ(MapOf(w) & 0x1F, 0x1Fu) << "on all five desktops";
    EXPECT_TRUE(Visible(w));
  }

  EXPECT_EQ(Plcmd("move all \"Prefix A\"", &out), 0) << out;
  EXPECT_NE(out.find("0 window(s) moved/copied"), std::string::npos) << "moving to all desktops fails";

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Visible(one));
  EXPECT_TRUE(Visible(a));
  EXPECT_TRUE(Visible(b));
}

TEST_F(Tools, SetupProgramTestsForAndStopsThePlurana) {
  HMODULE dll = LoadLibraryA(plt::BinPath("PLISEX.dll").c_str());
  ASSERT_TRUE(dll);
  using NoArgFn = int(WINAPI*)();
  auto isRunning = reinterpret_cast<NoArgFn>(GetProcAddress(dll, "IsRunning"));
  auto stop = reinterpret_cast<NoArgFn>(GetProcAddress(dll, "StopPlurana"));
  ASSERT_TRUE(isRunning && stop);
  EXPECT_EQ(isRunning(), 0);
  EXPECT_EQ(stop(), 0) << "nothing to stop";
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    EXPECT_EQ(isRunning(), 1);

    // While a modal dialog of the program is open it does not close.
    PostMessageA(pl.Window(), WM_COMMAND, ID_APP_ABOUT, 0);
    ASSERT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow("About Plurana") != nullptr; }));
    DWORD start = GetTickCount();
    EXPECT_EQ(stop(), 0);
    EXPECT_GE(GetTickCount() - start, 4000u) << "it waits about 5 s";
    EXPECT_TRUE(pl.Proc().Running());

    ASSERT_TRUE(plt::AnswerBox("About Plurana", "OK"));
    EXPECT_EQ(stop(), 1);
    EXPECT_TRUE(pl.Proc().WaitExit(5000));
  }
  EXPECT_EQ(isRunning(), 0);
  FreeLibrary(dll);
}

}  // namespace

namespace {

// A window made global through the protocol stays on every desktop, and after a restart a new
// window of the same class and program becomes global again at the next switch.
TEST_F(Tools, PersistentGlobalWindowsComeBackAfterARestart) {
  e2e::TestApp app;
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    HWND first = app.Create("window name=g1 title=\"Global One\"");
    ASSERT_TRUE(first);
    DWORD_PTR result = 1;
    SendMessageTimeoutA(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(first), PL_GLOBAL_DESKTOP, SMTO_NORMAL, 10000, &result);
    EXPECT_EQ(MapOf(first), 1u << PL_GLOBAL_DESKTOP);
    ASSERT_TRUE(e2e::SwitchTo(2));
    EXPECT_TRUE(Visible(first)) << "a global window stays on every desktop";
    ASSERT_TRUE(e2e::SwitchTo(1));
    app.Command("destroy g1");
  }
  DWORD count = 0;
  ASSERT_TRUE(plt::GetDword("Settings\\Desktop10", "GlobalWindows", &count));
  EXPECT_GE(count, 1u) << "the persistent-global list is saved";

  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND second = app.Create("window title=\"Global Two\"");
  ASSERT_TRUE(second);
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Visible(second)) << "a new window of the same class and program is global again";
  EXPECT_EQ(MapOf(second), 1u << PL_GLOBAL_DESKTOP);
}

}  // namespace

namespace {

// plcmd sends its request while a switch shows 200 windows: the request waits for the end of the
// switch and is carried out then, and plcmd reports the move once it happened.
TEST_F(Tools, PlcmdRequestDuringASwitchIsCarriedOutAfterIt) {
  plt::SetString("Settings", "DebugFile", "c:\\plurana-tools.log");  // the switch's times, should it fail
  plt::SetDword("Settings", "DebugLevel", 3);
  // A busy machine may need longer than the default to show 200 windows: no time-limit question
  // (during which the request would be answered as busy) while they appear.
  plt::SetDword("Settings", "WindowTimeout", 120);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  std::vector<std::unique_ptr<e2e::TestApp>> apps;
  for (int p = 0; p < 4; ++p) {
    apps.push_back(std::make_unique<e2e::TestApp>());
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(apps.back()->Create("window title=Crowd x=" + std::to_string(10 * i) + " y=" +
                                      std::to_string(100 * p)));
  }
  HWND target = apps[0]->Create("window title=\"Deferred Target\"");
  ASSERT_TRUE(target);
  // Leaving the crowd may take longer than the switch allows on a busy machine: keep trying.
  e2e::RequestSwitch(2);
  ASSERT_TRUE(e2e::WaitCurrent(2, 60000, [] { plt::AnswerBox("Plurana - Failed to hide windows", "&Yes", 0); }));
  plt::SetDword("Settings", "CurrentDesktop", 99);
  e2e::RequestSwitch(1);  // back to the crowd: the switch shows its 200 windows
  ASSERT_EQ(e2e::CurrentDesktop(), 99u) << "the switch has not ended yet";

  std::string out;
  int exitCode = -1;
  std::atomic<bool> ended{false};
  std::thread plcmd([&] {
    exitCode = plt::RunAndCapture("\"" + plt::BinPath("plcmd.exe") + "\" move 3 \"Deferred Target\"", &out, 180000);
    ended = true;
  });
  // On a busy machine the shows may outlast their time limit: answered as a patient user would.
  while (!ended) plt::AnswerBox("Plurana - Failed to show windows", "&Yes", 500);
  plcmd.join();
  EXPECT_EQ(exitCode, 0) << out;
  EXPECT_EQ(e2e::CurrentDesktop(), 0u) << "answered once the switch was over";
  EXPECT_NE(out.find("Moved window"), std::string::npos) << out;
  EXPECT_NE(out.find("1 window(s) moved/copied"), std::string::npos) << out;
  EXPECT_EQ(MapOf(target), 1u << 2) << "on desktop 3 only";
  // Hidden asynchronously, behind the show commands of the switch in the same application.
  EXPECT_TRUE(plt::WaitUntil([&] { return !Visible(target); }));
  // Leaving the crowd again, as slow as the first time on a busy machine.
  e2e::RequestSwitch(3);
  ASSERT_TRUE(e2e::WaitCurrent(3, 60000, [] { plt::AnswerBox("Plurana - Failed to hide windows", "&Yes", 0); }));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(target); }));
}

// While a switch asks the user about a window that does not hide, a request that waits for its
// answer (plcmd) is refused and reported as a failure, a posted one (as the window menu posts it)
// is carried out when the switch is over, and a close request is ignored.
TEST_F(Tools, RequestsDuringASwitchQuestionFailVisiblyOrRunAfterIt) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app, hung;
  HWND sent = app.Create("window title=\"Sent Target\"");
  HWND posted = app.Create("window title=\"Posted Target\"");
  ASSERT_TRUE(sent && posted && hung.Create("window title=Stuck"));
  ASSERT_TRUE(hung.Command("hang 30000"));
  e2e::RequestSwitch(2);
  ASSERT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow("Plurana - Failed to hide windows") != nullptr; },
                             15000));

  std::string out;
  EXPECT_EQ(Plcmd("move 3 \"Sent Target\"", &out), 0) << out;
  EXPECT_EQ(out.find("Moved window"), std::string::npos) << out;
  EXPECT_NE(out.find("Failed to move/copy window"), std::string::npos) << out;
  EXPECT_NE(out.find("0 window(s) moved/copied"), std::string::npos) << out;
  PostMessageA(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(posted), 2);
  // A close request waits as it does while any dialog of the program is open: shutting down in the
  // middle of the switch would show and forget windows the switch is still working through.
  PostMessageA(pl.Window(), WM_CLOSE, 0, 0);

  ASSERT_TRUE(plt::AnswerBox("Plurana - Failed to hide windows", "&No"));
  ASSERT_TRUE(e2e::WaitCurrent(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return MapOf(posted) == 1u << 2; })) << "the posted move ran after the switch";
  EXPECT_EQ(MapOf(sent), 1u) << "the refused one left the window on desktop 1";
  EXPECT_TRUE(pl.Proc().Running()) << "no shutdown inside the switch";
  hung.Proc().Kill();
}

}  // namespace

namespace {

// plcmd prints "Moved" only for a window that moved: a request the program refuses (its own window,
// a desktop whose password the user does not give) is reported as a failure.
TEST_F(Tools, PlcmdReportsRefusedRequestsAsFailures) {
  plt::SetString("Settings\\Desktop3", "Password", TransformPassword("Guard7"));
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND guarded = app.Create("window title=Guarded");
  ASSERT_TRUE(guarded);
  struct Case {
    std::string title;
    bool asksPassword;
  };
  const Case cases[] = {{PL_MAIN_WINDOW_TITLE, false}, {"Guarded", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::thread cancel([&] {
      if (!c.asksPassword) return;
      plt::WaitUntil([] { return plt::ClickButton(plt::FindTopWindow("Plurana - Enter password for Desktop 3"),
                                                  "Cancel"); }, 15000);
    });
    std::string out;
    EXPECT_EQ(Plcmd("move 3 \"" + c.title + "\"", &out), 0) << out;
    cancel.join();
    EXPECT_EQ(out.find("Moved window"), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to move/copy window"), std::string::npos) << out;
    EXPECT_NE(out.find("0 window(s) moved/copied"), std::string::npos) << out;
  }
  EXPECT_TRUE(Visible(guarded));
  EXPECT_EQ(MapOf(guarded), 0u);
}

}  // namespace
