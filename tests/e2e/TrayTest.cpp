// The tray icons of pl.exe as Wine's notification area shows them: the set and its order for the
// settings, the images (desktop icon with lock and current-desktop overlays), the update on every
// switch, clicks sent as the shell sends them, the control menu as Windows reports it, and mode
// changes from the menu.
#include <gtest/gtest.h>
#include <sstream>
#include "E2e.h"
#include "TrayReader.h"
#include "plWire.h"

namespace {

using Tips = std::vector<std::string>;
using Layers = std::vector<int>;

constexpr int kDesk = 100;  // + desktop number: icon resources 101-109
constexpr int kPrev = 141, kNext = 142, kArrange = 218, kLock = 254, kCurrent = 262;

// Parts of the control menu as the menu probe reads them: the "&Switch to" list of five desktops
// on desktop 1 (hotkeys on), and the items that end every form of the menu.
const std::string kSwitchList =
    "0|P|&Switch to\n"
    "  32771|G|&1. Desktop 1\tCtrl-1\n"
    "  32772||&2. Desktop 2\tCtrl-2\n"
    "  32773||&3. Desktop 3\tCtrl-3\n"
    "  32774||&4. Desktop 4\tCtrl-4\n"
    "  32775||&5. Desktop 5\tCtrl-5\n";
const std::string kMenuEnd =
    "0|S|\n"
    "32787||&Help\n"
    "57664||&About...\n"
    "0|S|\n"
    "32887||C&lose this Menu\n"
    "57665||E&xit Plurana\n";

class Tray : public testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    plt::SetString("Settings", "DebugFile", "c:\\plurana-tray.log");
    plt::SetDword("Settings", "ShowToolBar", 0);  // the menu then offers "Show &Toolbar"
  }

  // The compact set with plain tips (no hotkey texts).
  static void UseCompactSet() {
    plt::SetDword("Settings", "ControlMode", 0);
    plt::SetDword("Settings", "EnableHotKeys", 0);
  }

  // Waits until the tray shows exactly these tips, left to right.
  static ::testing::AssertionResult ShowsTips(const Tips& expected, DWORD timeoutMs = 10000) {
    Tips seen;
    if (plt::WaitUntil([&] { return (seen = e2e::TrayTips()) == expected; }, timeoutMs))
      return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "tray shows:";
    for (const std::string& tip : seen) text << " [" << tip << "]";
    return ::testing::AssertionFailure() << text.str();
  }

  // Waits until the icons on show, left to right, show these images, each as its layers.
  static ::testing::AssertionResult ShowsImages(const std::vector<Layers>& expected, DWORD timeoutMs = 5000) {
    std::string failures;
    auto matches = [&] {
      std::vector<e2e::TrayIcon> icons = e2e::ReadTrayIcons();
      failures = icons.size() == expected.size() ? "" : std::to_string(icons.size()) + " icons on show";
      std::string why;
      for (size_t i = 0; failures.empty() && i < icons.size(); ++i)
        if (!e2e::IconShows(icons[i], expected[i], &why))
          failures = "icon " + std::to_string(i) + " [" + icons[i].tip + "]: " + why;
      return failures.empty();
    };
    if (plt::WaitUntil(matches, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures;
  }

  // The current desktop as pl.exe records it at the end of each switch (0 before the first).
  static DWORD Current() {
    DWORD current = 0;
    plt::GetDword("Settings", "CurrentDesktop", &current);
    return current;
  }

  // A click as the shell reports it: button down and up on icon `id`.
  static void Click(HWND pl, UINT id) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(pl, PL_WM_TRAY, id, WM_LBUTTONDOWN, SMTO_NORMAL, 30000, &result);
    SendMessageTimeoutA(pl, PL_WM_TRAY, id, WM_LBUTTONUP, SMTO_NORMAL, 30000, &result);
  }

  // Right-clicks icon `id` and returns the menu that opens, read from inside pl.exe.
  static std::string OpenMenu(plt::Plurana& pl, UINT id, HWND* menuWindow) {
    PostMessageA(pl.Window(), PL_WM_TRAY, id, WM_RBUTTONDOWN);
    PostMessageA(pl.Window(), PL_WM_TRAY, id, WM_RBUTTONUP);
    *menuWindow = nullptr;
    plt::WaitUntil([&] { return (*menuWindow = e2e::FindPopupMenu(pl.Proc().Pid())) != nullptr; }, 10000);
    return *menuWindow ? e2e::ReadPopupMenu(*menuWindow) : std::string();
  }

  static void CloseMenu(HWND menuWindow, DWORD pid) {
    PostMessageA(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    plt::WaitUntil([&] { return e2e::FindPopupMenu(pid) == nullptr; }, 5000);
  }
};

TEST_F(Tray, ExtendedSetShowsEveryDesktopAndFollowsClicksAndSwitches) {
  plt::SetString("Settings\\Desktop1", "Password", "secret");
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // Desktops left to right, then Arrange; hotkey texts in the tips.
  ASSERT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
  // Desktop 1 has a password and is current: the lock, and the frame over it.
  EXPECT_TRUE(ShowsImages({{kDesk + 1, kLock, kCurrent}, {kDesk + 2}, {kDesk + 3}, {kDesk + 4}, {kDesk + 5}, {kArrange}}));

  Click(pl.Window(), 103);
  ASSERT_TRUE(plt::WaitUntil([] { return Current() == 2; }, 20000));
  EXPECT_TRUE(ShowsImages({{kDesk + 1, kLock}, {kDesk + 2}, {kDesk + 3, kCurrent}, {kDesk + 4}, {kDesk + 5}, {kArrange}}));

  // A switch from elsewhere (a second start) moves the frame as well.
  ASSERT_TRUE(e2e::SwitchTo(5));
  EXPECT_TRUE(ShowsImages({{kDesk + 1, kLock}, {kDesk + 2}, {kDesk + 3}, {kDesk + 4}, {kDesk + 5, kCurrent}, {kArrange}}));

  // Ids that are no desktop in use, and messages other than the three buttons, do nothing.
  Click(pl.Window(), 109);
  DWORD_PTR result = 0;
  SendMessageTimeoutA(pl.Window(), PL_WM_TRAY, 102, WM_MOUSEMOVE, SMTO_NORMAL, 5000, &result);
  SendMessageTimeoutA(pl.Window(), PL_WM_TRAY, 102, WM_LBUTTONUP, SMTO_NORMAL, 5000, &result);
  EXPECT_EQ(Current(), 4u);

  ASSERT_TRUE(pl.Close());
  EXPECT_TRUE(ShowsTips({}));
}

TEST_F(Tray, CompactSetStepsWithTheArrowsAndWrapsOnlyWhenAllowed) {
  UseCompactSet();
  plt::SetDword("Settings", "DeskCount", 3);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // Previous, current, next (both wrapping round the three desktops).
  ASSERT_TRUE(ShowsTips({"Desktop 3", "Desktop 1", "Desktop 2"}));
  EXPECT_TRUE(ShowsImages({{kPrev}, {kDesk + 1}, {kNext}}));

  Click(pl.Window(), kNext);
  ASSERT_TRUE(plt::WaitUntil([] { return Current() == 1; }, 20000));
  EXPECT_TRUE(ShowsTips({"Desktop 1", "Desktop 2", "Desktop 3"}));
  EXPECT_TRUE(ShowsImages({{kPrev}, {kDesk + 2}, {kNext}}));

  Click(pl.Window(), kNext);
  ASSERT_TRUE(plt::WaitUntil([] { return Current() == 2; }, 20000));
  // On the last desktop the right arrow names the first, but without wrap-around a click beeps.
  EXPECT_TRUE(ShowsTips({"Desktop 2", "Desktop 3", "Desktop 1"}));
  Click(pl.Window(), kNext);
  EXPECT_EQ(Current(), 2u);
  EXPECT_TRUE(ShowsImages({{kPrev}, {kDesk + 3}, {kNext}}));  // the arrow is back from its pressed form

  Click(pl.Window(), kPrev);
  ASSERT_TRUE(plt::WaitUntil([] { return Current() == 1; }, 20000));
  EXPECT_TRUE(ShowsTips({"Desktop 1", "Desktop 2", "Desktop 3"}));
}

TEST_F(Tray, CompactSetWrapsWithWrapAround) {
  UseCompactSet();
  plt::SetDword("Settings", "EnableHotKeyWrapAround", 1);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(ShowsTips({"Desktop 5", "Desktop 1", "Desktop 2"}));
  Click(pl.Window(), kPrev);
  ASSERT_TRUE(plt::WaitUntil([] { return Current() == 4; }, 20000));
  EXPECT_TRUE(ShowsTips({"Desktop 4", "Desktop 5", "Desktop 1"}));
}

TEST_F(Tray, DefaultIconMenuListsTheDesktopsAndBringsBackTheControls) {
  plt::SetDword("Settings", "ShowTrayControls", 0);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(ShowsTips({"Plurana - Arrange"}));
  EXPECT_TRUE(ShowsImages({{kDesk + 1}}));

  HWND menu = nullptr;
  std::string items = OpenMenu(pl, 100, &menu);
  ASSERT_TRUE(menu);
  // Extended mode: no Arrange item; the "&Switch to" list with the current desktop grayed.
  EXPECT_EQ(items,
            std::string() + "261||&Configure Desktop 1\n"
            "0|S|\n"
            "151||Show/Hide &Pager Control\n"
            "32821||Show &Toolbar\n"
            "32785||&Options...\n"
            "0|S|\n"
            "32840||&Show Tray Controls\n"
            + kSwitchList + kMenuEnd);
  // "&Show Tray Controls" is the fifth item the keyboard reaches.
  for (int i = 0; i < 5; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
  ASSERT_TRUE(pl.Close());
  DWORD shown = 0;
  EXPECT_TRUE(plt::GetDword("Settings", "ShowTrayControls", &shown));
  EXPECT_EQ(shown, 1u);
}

TEST_F(Tray, DesktopIconMenuSwitchesModeWithoutStaleIcons) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
  HWND menu = nullptr;
  std::string items = OpenMenu(pl, 102, &menu);
  ASSERT_TRUE(menu);
  EXPECT_EQ(items,
            std::string() + "32772|D|&Switch to Desktop 2\tCtrl-2\n"
            "262||&Configure Desktop 2\n"
            "0|S|\n"
            "32786||Arrange...\tAlt-A\n"
            "151||Show/Hide &Pager Control\n"
            "32821||Show &Toolbar\n"
            "32785||&Options...\n"
            "138||&Compact Controls\n"
            "0|S|\n"
            "32840||&Hide Tray Controls\n"
            + kMenuEnd);
  // While the menu is open a click beeps instead of switching.
  Click(pl.Window(), 103);
  EXPECT_EQ(Current(), 0u);
  // "&Compact Controls" is the seventh item the keyboard reaches.
  for (int i = 0; i < 7; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(ShowsTips({"Desktop 5 (Ctrl-5)", "Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)"}));
  EXPECT_TRUE(ShowsImages({{kPrev}, {kDesk + 1}, {kNext}}));

  // The compact indicator's menu keeps the Arrange item (the default) and lists the desktops;
  // it refers to the current desktop, so there is nothing to switch to. Then back to extended.
  items = OpenMenu(pl, 101, &menu);
  ASSERT_TRUE(menu);
  EXPECT_EQ(items,
            std::string() + "32786|D|Arrange...\tAlt-A\n"
            "261||&Configure Desktop 1\n"
            "0|S|\n"
            "151||Show/Hide &Pager Control\n"
            "32821||Show &Toolbar\n"
            "32785||&Options...\n"
            "138||&Extended Controls\n"
            "0|S|\n"
            "32840||&Hide Tray Controls\n"
            + kSwitchList + kMenuEnd);
  CloseMenu(menu, pl.Proc().Pid());
  PostMessageA(pl.Window(), WM_COMMAND, 138, 0);
  EXPECT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
}

// The tray icon, the control menu's command and the hotkey each open the Arrange window; a
// second request while it is open leaves the one window.
TEST_F(Tray, ArrangeCommandsOpenTheArrangeWindow) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  const DWORD pid = pl.Proc().Pid();
  const auto opensOnce = [&](const std::function<void()>& request) {
    request();
    HWND dialog = nullptr;
    if (!plt::WaitUntil([&] { return (dialog = plt::FindTopWindow("Plurana - Arrange Windows", pid)) != nullptr; }, 10000))
      return ::testing::AssertionFailure() << "no Arrange window";
    request();
    int windows = 0;
    plt::WaitUntil([&] {
      windows = 0;
      for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, nullptr, "Plurana - Arrange Windows")) != nullptr;) ++windows;
      return windows > 1;
    }, 1500);
    plt::ClickButton(dialog, "Close");
    if (!plt::WaitUntil([&] { return !IsWindow(dialog); }, 5000)) return ::testing::AssertionFailure() << "not closed";
    if (windows != 1) return ::testing::AssertionFailure() << windows << " Arrange windows";
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(opensOnce([&] { Click(pl.Window(), kArrange); })) << "the Arrange tray icon";
  EXPECT_TRUE(opensOnce([&] { PostMessageA(pl.Window(), WM_COMMAND, 32786, 0); })) << "the control menu's command";
  EXPECT_TRUE(opensOnce([&] { PostMessageA(pl.Window(), WM_HOTKEY, 10, MAKELPARAM(MOD_ALT, 'A')); })) << "the hotkey";
}

TEST_F(Tray, ClosingWhileTheMenuIsOpenEndsTheMenuAndRemovesTheIcons) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND menu = nullptr;
  OpenMenu(pl, 101, &menu);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(pl.Close());
  EXPECT_TRUE(ShowsTips({}));
}

// The taskbar belongs to another program that may be busy (repainting what the windows of a
// switch uncovered, or hung): pl.exe goes on meanwhile, and its icons follow once the taskbar
// answers again. Here the taskbar is the test shell's own, asleep for 4 s after a switch.
TEST_F(Tray, ABusyTaskbarNeverHoldsTheProgram) {
  // The shell's list view is in the same thread: icons and wallpaper stay out of this switch.
  plt::SetDword("Settings", "EnableDesktopIcons", 0);
  plt::SetDword("Settings", "EnableWallpaper", 0);
  const bool hadShell = plfx::FakeShellProgman() != nullptr;
  plt::Process shell;
  ASSERT_TRUE(e2e::ReplaceShell(shell, "--own-tray"));
  auto icons = [] {
    std::string text;
    plfx::Send(plfx::FakeShellProgman(), "tray", &text, 10000);
    return text;
  };
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    std::string before;
    ASSERT_TRUE(plt::WaitUntil([&] { return !(before = icons()).empty(); }));

    ASSERT_EQ(plfx::Send(plfx::FakeShellProgman(), "hang 4000"), 1);
    DWORD start = GetTickCount();
    // The second request comes while the icons of the first switch wait for the taskbar.
    PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_HOTKEY, 2);
    EXPECT_TRUE(e2e::WaitCurrent(2, 3000));
    plt::Pump(200);
    PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_HOTKEY, 1);
    EXPECT_TRUE(e2e::WaitCurrent(1, 3000));
    EXPECT_LT(GetTickCount() - start, 3500u) << "both switches while the taskbar sleeps";
    EXPECT_TRUE(plt::WaitUntil([&] { return icons() == before; }, 10000)) << "the same icons once it answers";
  }
  EXPECT_TRUE(plt::WaitUntil([&] { return icons().empty(); }, 10000)) << "and none after the end";
  shell.Kill();
  static plt::Process plainShell;  // in place of the one closed above, for the tests after this one
  if (hadShell) {
    EXPECT_TRUE(e2e::ReplaceShell(plainShell, ""));
  }
}

}  // namespace
