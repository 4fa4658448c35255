// Hotkeys pressed through the keyboard (SendInput) while pl.exe runs with five desktops: switching,
// moving and copying the foreground window, and the hotkeys of desktops beyond the count.
#include <gtest/gtest.h>
#include "E2e.h"
#include "plWire.h"

namespace {

using e2e::Press;
using e2e::Visible;

DWORD CurrentDesktop() {
  DWORD current = 0;  // absent until the first switch
  plt::GetDword("Settings", "CurrentDesktop", &current);
  return current;
}

DWORD DesktopMap(HWND w) { return DWORD(UINT_PTR(GetPropA(w, PL_PROP_DESKTOP_MAP))); }

// Makes w the foreground window and presses the keys, until done() holds. Under load Wine may hand
// the foreground on asynchronously after the keys arrive; a press that found another foreground
// window acted on nothing of the test's (the test's other windows are checked afterwards).
bool PressFor(HWND w, std::initializer_list<WORD> keys, const std::function<bool()>& done) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!e2e::Activate(w)) continue;
    plt::Pump(50);
    if (GetForegroundWindow() != w) continue;
    Press(keys);
    if (plt::WaitUntil(done, 10000)) return true;
  }
  return false;
}

class HotKeys : public testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    plt::SetDword("Settings", "DeskCount", 5);
  }
};

// Right after a start the keyboard stays where it was: no hidden window of the program takes the
// foreground, and a hotkey pressed at once switches, at every one of several starts.
TEST_F(HotKeys, AHotKeyPressedRightAfterAStartSwitches) {
  e2e::TestApp app;
  HWND typing = app.Create("window title=\"Typing here\"");
  ASSERT_TRUE(typing);
  for (int start = 0; start < 6; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    ASSERT_TRUE(e2e::Activate(typing));
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    HWND front = GetForegroundWindow();
    DWORD owner = 0;
    GetWindowThreadProcessId(front, &owner);
    EXPECT_FALSE(owner == pl.Proc().Pid() && !IsWindowVisible(front))
        << "a hidden window of the program holds the foreground";
    EXPECT_EQ(front, typing) << "the foreground stays where it was";
    Press({VK_CONTROL, '2'});
    EXPECT_TRUE(e2e::WaitCurrent(2)) << "Ctrl+2 right after the start";
    ASSERT_TRUE(pl.Close());
  }
}

TEST_F(HotKeys, CtrlDigitSwitchesOnlyToDesktopsBelowTheCount) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  Press({VK_CONTROL, '2'});
  ASSERT_TRUE(e2e::WaitCurrent(2)) << "Ctrl+2 switches to desktop 2";

  // Ctrl+6 is not registered with five desktops; Ctrl+1, pressed after it, is handled after it.
  bool sawSix = false;
  Press({VK_CONTROL, '6'});
  Press({VK_CONTROL, '1'});
  ASSERT_TRUE(plt::WaitUntil([&] {
    sawSix |= CurrentDesktop() == 5;
    return CurrentDesktop() == 0;
  }, 20000));
  EXPECT_FALSE(sawSix) << "Ctrl+6 does nothing";
  EXPECT_FALSE(RegisterHotKey(nullptr, 1, MOD_CONTROL, '5')) << "Ctrl+5 belongs to the program";
  EXPECT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT, '7')) << "no move hotkey for desktop 7";
  UnregisterHotKey(nullptr, 1);
}

TEST_F(HotKeys, CtrlShiftDigitMovesAndCtrlShiftFunctionKeyCopiesTheForegroundWindow) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND moved = app.Create("window name=m title=Moved x=50 y=50");
  HWND copied = app.Create("window name=c title=Copied x=400 y=300");
  ASSERT_TRUE(moved && copied);

  EXPECT_TRUE(PressFor(moved, {VK_CONTROL, VK_SHIFT, '3'}, [&] { return !Visible(moved); }))
      << "the moved window leaves desktop 1";
  EXPECT_EQ(DesktopMap(moved), 1u << 2) << "and lives on desktop 3 only";

  EXPECT_TRUE(PressFor(copied, {VK_CONTROL, VK_SHIFT, VK_F2}, [&] { return DesktopMap(copied) == 0x3; }))
      << "copied to desktop 2";
  EXPECT_TRUE(Visible(copied)) << "and still on desktop 1";

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Visible(copied));
  EXPECT_FALSE(Visible(moved));
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(Visible(moved));
  EXPECT_FALSE(Visible(copied));
}

// Aimed at the current desktop, the move and the copy hotkey make a global window a window of
// this desktop again (it then stays behind at the next switch).
TEST_F(HotKeys, MoveOrCopyHotkeyToTheCurrentDesktopMakesAGlobalWindowLocal) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  struct Case {
    const char* description;
    WORD key;
  };
  const Case cases[] = {{"window name=m title=MovedHome x=50 y=50", '1'},
                        {"window name=c title=CopiedHome x=400 y=300", VK_F1}};
  std::vector<HWND> windows;
  for (const Case& c : cases) {
    HWND w = app.Create(c.description);
    ASSERT_TRUE(w);
    ASSERT_EQ(e2e::Ask(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(w), PL_GLOBAL_DESKTOP), 0);
    ASSERT_EQ(DesktopMap(w), 1u << PL_GLOBAL_DESKTOP);
    EXPECT_TRUE(PressFor(w, {VK_CONTROL, VK_SHIFT, c.key}, [&] { return DesktopMap(w) == 1u; }))
        << c.description << ": only on desktop 1 now";
    windows.push_back(w);
  }
  ASSERT_TRUE(e2e::SwitchTo(2));
  for (HWND w : windows) EXPECT_FALSE(Visible(w)) << "no longer global";
}

}  // namespace
