// What the hooks tell pl.exe about windows of other processes: activations outside switches make
// a desktop's last active window, and a pop-up of an owner hidden on another desktop is reported.
#include <gtest/gtest.h>
#include "E2e.h"
#include "plWire.h"

namespace {

constexpr const char* kLog = "c:\\plurana-tracking.log";

std::string Hex(HWND w) { return std::to_string(long(UINT_PTR(w))); }

class Tracking : public testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    DeleteFileA(kLog);
    plt::SetString("Settings", "DebugFile", kLog);
    plt::SetDword("Settings", "DebugLevel", 4);
  }
  void TearDown() override { DeleteFileA(kLog); }

  // Every report posted to pl.exe so far has been handled once a marker posted now is.
  static bool Settled(HWND main) {
    static long marker = 0x5E77;
    ++marker;
    PostMessageA(main, PL_WM_EXTERNAL, EXT_WINDOW_DESTROYED, marker);
    std::string line = "Entered CPLMain::OnExternalMessage(4, " + std::to_string(marker) + ")";
    return plt::WaitUntil([&] { return plt::ReadFileText(kLog).find(line) != std::string::npos; }, 10000);
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Tracking, ActivatedWindowIsReactivatedWhenTheDesktopIsEnteredAgain) {
  plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND a = app.Create("window name=a title=TrackA x=50 y=50");
  HWND b = app.Create("window name=b title=TrackB x=300 y=200");
  ASSERT_TRUE(a && b);
  for (HWND w : {b, a}) ASSERT_TRUE(e2e::Activate(w));
  ASSERT_TRUE(Settled(pl.Window()));
  std::string before = plt::ReadFileText(kLog);
  EXPECT_GT(Count(before, "OnExternalMessage(11, " + Hex(a) + ")"), 0u) << "the hooks report a's activation";

  ASSERT_TRUE(e2e::SwitchTo(2));
  SetForegroundWindow(pl.Window());  // the foreground is elsewhere while desktop 2 is current
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return GetForegroundWindow() == a; })) << "a is active again";

  // The activations done by the switches themselves were not reported.
  ASSERT_TRUE(Settled(pl.Window()));
  std::string during = plt::ReadFileText(kLog).substr(before.size());
  // Reports of the test's own activations may still arrive before the first switch starts.
  size_t switchesStart = during.find("Entered CPLMain::SwitchToDesktop");
  size_t switchesEnd = during.rfind("Leaving CPLMain::SwitchToDesktop");
  ASSERT_NE(switchesStart, std::string::npos);
  ASSERT_NE(switchesEnd, std::string::npos);
  std::string inSwitches = during.substr(switchesStart, switchesEnd - switchesStart);
  EXPECT_EQ(Count(inSwitches, "OnExternalMessage(11, " + Hex(a) + ")"), 0u) << inSwitches;
  EXPECT_EQ(Count(inSwitches, "OnExternalMessage(12, " + Hex(a) + ")"), 0u) << inSwitches;
}

TEST_F(Tracking, PopupOfAnOwnerHiddenOnAnotherDesktopIsReportedByTheHooks) {
  plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND owner = app.Create("window name=o title=HiddenOwner");
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(e2e::SwitchTo(2));
  ASSERT_FALSE(e2e::Visible(owner));

  HWND popup = app.Create("popup name=p title=OrphanPopup owner=o x=200 y=200");
  ASSERT_NE(popup, nullptr);
  std::string line = "Entered CPLMain::OnExternalMessage(3, " + Hex(popup) + ")";
  EXPECT_TRUE(plt::WaitUntil([&] { return plt::ReadFileText(kLog).find(line) != std::string::npos; }, 10000))
      << "the hooks in the test application report the pop-up";
}

}  // namespace
