// plcmd.exe and PLISEX.dll against the real pl.exe: windows moved and copied by title from the
// command line, and a setup program testing for and stopping the running program.
#include <gtest/gtest.h>
#include "E2e.h"
#include "plWire.h"
#include "resource.h"

namespace {

using e2e::Visible;

DWORD MapOf(HWND w) { return DWORD(UINT_PTR(GetPropA(w, PL_PROP_DESKTOP_MAP))); }

int Plcmd(const std::string& args, std::string* out) {
  return plt::RunAndCapture("\"" + plt::BinPath("plcmd.exe") + "\" " + args, out);
}

class Tools : public testing::Test {
 protected:
  void SetUp() override { plt::ResetRegistry(); }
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
