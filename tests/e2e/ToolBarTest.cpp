// The floating toolbar of pl.exe seen from outside: found by its title, its buttons read with the
// toolbar control's own messages (pointers through a buffer inside pl.exe), clicked with the
// mouse, moved like a user drags it, and its commands sent the way the control menu sends them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <string>
#include <vector>
#include "E2e.h"
#include "MenuProbe.h"
#include "RemoteBuffer.h"
#include "TrayReader.h"
#include "resource.h"

namespace {

// The button for desktop d + 1 has the ID kDesktop1 + d.
constexpr UINT kDesktop1 = ID_DESKTOP_FIRST;

// Handles of pl.exe's toolbar frame and its toolbar control, plus the process id needed for
// buffers inside that process.
struct ToolBar {
  HWND frame = nullptr;
  HWND bar = nullptr;
  DWORD pid = 0;

  // The toolbar control answers with nonzero for a checked button.
  bool Checked(UINT id) const { return SendMessageA(bar, TB_ISBUTTONCHECKED, id, 0) != 0; }
  bool Hidden(UINT id) const { return SendMessageA(bar, TB_ISBUTTONHIDDEN, id, 0) != 0; }
  // TB_GETRECT writes to a pointer in pl.exe's own memory, so the rectangle goes through a remote
  // buffer and is then mapped from the toolbar's client area to the screen. If the buffer or
  // message fails, an empty rectangle is mapped.
  RECT ButtonRect(UINT id) const {  // screen coordinates
    RECT r{};
    e2e::RemoteBuffer remote(pid, 64);
    if (remote.Valid() && SendMessageA(bar, TB_GETRECT, id, LPARAM(remote.At(0)))) remote.Read(0, &r, sizeof(r));
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The last byte is never read from the remote buffer, so text always stays terminated.
  std::string Text(UINT id) const {
    char text[128] = {};
    e2e::RemoteBuffer remote(pid, sizeof(text));
    if (remote.Valid() && SendMessageA(bar, TB_GETBUTTONTEXTA, id, LPARAM(remote.At(0))) > 0)
      remote.Read(0, text, sizeof(text) - 1);
    return text;
  }
  std::string Title() const {
    char title[64] = {};
    GetWindowTextA(frame, title, sizeof(title));
    return title;
  }
  POINT Position() const {
    RECT r = e2e::Rect(frame);
    return POINT{r.left, r.top};
  }
  LONG Style() const { return GetWindowLongA(frame, GWL_STYLE); }
  LONG ExStyle() const { return GetWindowLongA(frame, GWL_EXSTYLE); }
};

// The toolbar of process pid, visible or not: the frame of class "CPLDeskBar" with its toolbar.
ToolBar FindToolBar(DWORD pid) {
  // Every frame of the class is checked; if pl.exe owns more than one, the last one found wins.
  // bar stays null when no frame matches.
  ToolBar t;
  t.pid = pid;
  for (HWND w = FindWindowExA(nullptr, nullptr, "CPLDeskBar", nullptr); w;
       w = FindWindowExA(nullptr, w, "CPLDeskBar", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != pid) continue;
    t.frame = w;
    t.bar = FindWindowExA(w, nullptr, TOOLBARCLASSNAMEA, nullptr);
  }
  return t;
}

void Move(const ToolBar& t, int x, int y) {
  // Moves only: size and z-order are kept, and the frame is not activated.
  SetWindowPos(t.frame, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A toolbar or control-menu command, as the menu sends it; answered once carried out.
void Command(const plt::Plurana& pl, UINT id) { e2e::Ask(pl.Window(), WM_COMMAND, id, 0); }

// Moves the pointer to `at` and presses a button there, as a user does.
void Click(POINT at, bool right = false) {
  e2e::MovePointer(at);
  e2e::MouseButton(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  e2e::MouseButton(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

// Clicks at `at` until pl.exe has switched to desktop (one-based); a click that the display
// takes before it is ready is repeated.
bool ClickSwitches(POINT at, int desktop) {
  // Up to three clicks, each allowed 7000 ms, so at most 21 seconds in all.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Click(at);
    if (e2e::WaitCurrent(desktop, 7000)) return true;
  }
  return false;
}

// The rectangle {10, 20, 50, 60} gives the point (30, 40).
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class ToolBarTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from reset stored state with three desktops, so tests do not depend on one
    // another.
    plt::ResetStoredState();
    plt::SetDword("Settings", "DeskCount", 3);
  }
  static ToolBar Find(plt::Plurana& pl) {
    ToolBar t;
    // Retries for up to 5000 ms; if it fails, the last, empty search result is returned.
    plt::WaitUntil([&] { return (t = FindToolBar(pl.Proc().Pid())).bar != nullptr; }, 5000);
    return t;
  }
};

TEST_F(ToolBarTest, ButtonsFollowTheDesktopsAndAClickSwitches) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND frame = plt::FindTopWindow("Plurana", pl.Proc().Pid());
  ASSERT_NE(frame, nullptr) << "the toolbar is found by its title";
  ToolBar t = Find(pl);
  ASSERT_EQ(t.frame, frame);
  // With three desktops only the first three desktop buttons are shown.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) EXPECT_EQ(t.Hidden(kDesktop1 + d), d >= 3) << "desktop " << d + 1;
  EXPECT_TRUE(t.Hidden(ID_TOOLBAR_PREV));
  EXPECT_TRUE(t.Hidden(ID_TOOLBAR_NEXT));
  EXPECT_FALSE(t.Hidden(ID_ARRANGE));
  EXPECT_EQ(t.Text(kDesktop1 + 1), "Desktop 2");
  EXPECT_EQ(t.Text(ID_ARRANGE), "Arrange");
  EXPECT_TRUE(SendMessageA(t.bar, TB_ISBUTTONENABLED, ID_ARRANGE, 0)) << "the Arrange button opens the window";
  EXPECT_TRUE(t.Checked(kDesktop1));

  // The toolbar is looked up again before its buttons are read after each switch.
  ASSERT_TRUE(e2e::SwitchTo(3));
  t = Find(pl);
  EXPECT_TRUE(t.Checked(kDesktop1 + 2));
  EXPECT_FALSE(t.Checked(kDesktop1));

  ASSERT_TRUE(ClickSwitches(Centre(t.ButtonRect(kDesktop1 + 1)), 2)) << "a click on desktop 2's button switches";
  t = Find(pl);
  EXPECT_TRUE(t.Checked(kDesktop1 + 1));
  EXPECT_FALSE(t.Checked(kDesktop1 + 2));
}

TEST_F(ToolBarTest, RightClickOnAButtonOpensTheControlMenuForItsDesktop) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ToolBar t = Find(pl);
  Click(Centre(t.ButtonRect(kDesktop1 + 1)), true);
  HWND menu = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (menu = e2e::FindPopupMenu(pl.Proc().Pid())) != nullptr; }, 10000));
  std::string items = e2e::ReadPopupMenu(menu);
  EXPECT_NE(items.find("&Switch to Desktop 2"), std::string::npos) << items;
  EXPECT_NE(items.find("Hide &Toolbar"), std::string::npos) << items;
  // Escape closes the menu; the wait makes sure it is gone before the test ends.
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  plt::WaitUntil([&] { return e2e::FindPopupMenu(pl.Proc().Pid()) == nullptr; }, 5000);
}

// The tip of a toolbar button, as its tooltip control asks pl.exe for it.
std::string Tip(const ToolBar& t, HWND tooltip, UINT id) {
  constexpr size_t kText = 256;
  char text[81] = {};
  // The 512-byte buffer holds the TOOLINFOA at offset 0 and the text at offset 256, and lpszText
  // points at that second part.
  e2e::RemoteBuffer remote(t.pid, 512);
  TOOLINFOA info{};
  info.cbSize = sizeof(info);
  info.hwnd = t.bar;
  info.uId = id;
  info.lpszText = remote.At(kText);
  // The text area is emptied first, so an unanswered request reads back as an empty string.
  if (!remote.Valid() || !remote.Write(0, &info, sizeof(info)) || !remote.Write(kText, "", 1)) return text;
  // At most 80 characters fit, leaving the last byte of text as the terminator.
  SendMessageA(tooltip, TTM_GETTEXTA, sizeof(text) - 1, LPARAM(remote.At(0)));
  remote.Read(kText, text, sizeof(text) - 1);
  return text;
}

TEST_F(ToolBarTest, ThePointerOnAButtonShowsItsDesktopsTip) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ToolBar t = Find(pl);
  HWND tooltip = HWND(SendMessageA(t.bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tooltip, nullptr);
  // The toolbar's window is never active: its tips show all the same.
  POINT at = Centre(t.ButtonRect(kDesktop1 + 1));
  EXPECT_TRUE(plt::WaitUntil([&] {
    // The pointer moves one pixel down and back every 500 ms, as GetTickCount() / 500 % 2
    // alternates between 0 and 1.
    e2e::MovePointer(POINT{at.x, at.y + LONG(GetTickCount() / 500 % 2)});  // small moves make the tip come
    return IsWindowVisible(tooltip) != FALSE;
  }, 30000));
  EXPECT_EQ(Tip(t, tooltip, kDesktop1 + 1), "Desktop 2 (Ctrl-2)");
  EXPECT_EQ(Tip(t, tooltip, ID_ARRANGE), "Arrange (Alt-A)");
}

TEST_F(ToolBarTest, CompactControlsNameThePreviousCurrentAndNextDesktops) {
  // Four desktops replace the three from SetUp; control mode 0 gives the compact controls.
  plt::SetDword("Settings", "DeskCount", 4);
  plt::SetDword("Settings", "ControlMode", 0);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ToolBar t = Find(pl);
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) EXPECT_TRUE(t.Hidden(kDesktop1 + d)) << "desktop " << d + 1;
  // On desktop 1 the previous desktop wraps around to the last one, desktop 4.
  EXPECT_EQ(t.Text(ID_TOOLBAR_PREV), "Desktop 4");
  EXPECT_EQ(t.Text(ID_ARRANGE), "Desktop 1");
  EXPECT_EQ(t.Text(ID_TOOLBAR_NEXT), "Desktop 2");

  ASSERT_TRUE(ClickSwitches(Centre(t.ButtonRect(ID_TOOLBAR_NEXT)), 2)) << "the next arrow steps to desktop 2";
  t = Find(pl);
  EXPECT_EQ(t.Text(ID_TOOLBAR_PREV), "Desktop 1");
  EXPECT_EQ(t.Text(ID_ARRANGE), "Desktop 2");

  Command(pl, ID_CONTROL_MODE);  // extended controls
  t = Find(pl);
  EXPECT_FALSE(t.Hidden(kDesktop1 + 3));
  EXPECT_TRUE(t.Hidden(ID_TOOLBAR_NEXT));
  EXPECT_TRUE(t.Checked(kDesktop1 + 1));
  EXPECT_EQ(t.Text(ID_ARRANGE), "Arrange");
}

TEST_F(ToolBarTest, EachDesktopKeepsItsPlaceAcrossSwitchesAndARestart) {
  // Not fixed, so each desktop keeps its own place for the toolbar.
  plt::SetDword("Settings", "ToolBarFixed", 0);
  const POINT place1{100, 120}, place2{420, 300};
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    Move(Find(pl), place1.x, place1.y);
    ASSERT_TRUE(e2e::SwitchTo(2));
    Move(Find(pl), place2.x, place2.y);
    ASSERT_TRUE(e2e::SwitchTo(1));
    EXPECT_EQ(Find(pl).Position().x, place1.x);
    EXPECT_EQ(Find(pl).Position().y, place1.y);
    ASSERT_TRUE(e2e::SwitchTo(2));
    EXPECT_EQ(Find(pl).Position().x, place2.x);
    EXPECT_EQ(Find(pl).Position().y, place2.y);
    // A place that leaves the frame mostly beyond the right edge comes back inside at the next
    // switch to it.
    Move(Find(pl), GetSystemMetrics(SM_CXSCREEN) - 20, place2.y);
    ASSERT_TRUE(e2e::SwitchTo(1));
    ASSERT_TRUE(e2e::SwitchTo(2));
    RECT r = e2e::Rect(Find(pl).frame);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    Move(Find(pl), place2.x, place2.y);
    ASSERT_TRUE(e2e::SwitchTo(1));
    // Closing pl.exe makes it store the places the restart below reads.
    ASSERT_TRUE(pl.Close());
  }
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  EXPECT_EQ(Find(pl).Position().x, place1.x) << "desktop 1's place after the restart";
  EXPECT_EQ(Find(pl).Position().y, place1.y);
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_EQ(Find(pl).Position().x, place2.x) << "desktop 2's place after the restart";
  EXPECT_EQ(Find(pl).Position().y, place2.y);

  // Fixed: one place for every desktop, which switches never change.
  Command(pl, ID_TOOLBAR_FIX);
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_EQ(Find(pl).Position().x, place2.x);
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_EQ(Find(pl).Position().x, place2.x);
}

TEST_F(ToolBarTest, EachToggleChangesItsPropertyAndTheSecondPutsItBack) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  using Probe = std::function<long(const ToolBar&)>;
  // A null value means the toggle stores no setting, and a null probe means it is checked by its
  // stored setting alone.
  struct Toggle {
    UINT id;
    const char* what;
    const char* value;  // the setting it stores, or null
    Probe probe;
  };
  const std::vector<Toggle> toggles = {
      {ID_TOOLBAR_SHOW, "shown", "ShowToolBar", [](const ToolBar& t) { return long(IsWindowVisible(t.frame)); }},
      {ID_TOOLBAR_ON_TOP, "topmost", "ToolBarOnTop", [](const ToolBar& t) { return t.ExStyle() & WS_EX_TOPMOST; }},
      {ID_TOOLBAR_TRANSPARENT, "translucent", "ToolBarTransparent",
       [](const ToolBar& t) {
         BYTE alpha = 255;
         DWORD flags = 0;
         bool layered = (t.ExStyle() & WS_EX_LAYERED) && GetLayeredWindowAttributes(t.frame, nullptr, &alpha, &flags);
         return layered ? long(alpha) : 255L;
       }},
      {ID_TOOLBAR_CAPTION, "captioned", "EnableToolBarCaption",
       [](const ToolBar& t) { return long((t.Style() & WS_CAPTION) == WS_CAPTION); }},
      {ID_TOOLBAR_TEXT, "labelled", "EnableToolBarText",
       [](const ToolBar& t) { return long(HIWORD(SendMessageA(t.bar, TB_GETBUTTONSIZE, 0, 0))); }},
      {ID_TOOLBAR_LAYOUT, "vertical", nullptr, [](const ToolBar& t) { return long(t.Title() == "PL"); }},
      {ID_TOOLBAR_FIX, "fixed", "ToolBarFixed", nullptr},
  };
  for (const Toggle& toggle : toggles) {
    SCOPED_TRACE(toggle.what);
    DWORD stored = 99;
    if (toggle.value) plt::GetDword("Settings", toggle.value, &stored);
    // Without a probe, before is 0 and is never compared.
    long before = toggle.probe ? toggle.probe(Find(pl)) : 0;
    Command(pl, toggle.id);
    if (toggle.probe) {
      EXPECT_NE(toggle.probe(Find(pl)), before);
    }
    DWORD now = 99;
    if (toggle.value) {
      EXPECT_TRUE(plt::GetDword("Settings", toggle.value, &now));
      EXPECT_NE(now, stored);
    }
    Command(pl, toggle.id);
    if (toggle.probe) {
      EXPECT_EQ(toggle.probe(Find(pl)), before);
    }
    if (toggle.value) {
      plt::GetDword("Settings", toggle.value, &now);
      // Compared as true or false, so any nonzero value counts as one: stored 1 and now 1 match,
      // as do stored 0 and now 0.
      EXPECT_EQ(now == 0, stored == 0);
    }
  }
  EXPECT_EQ(e2e::Ask(pl.Window(), WM_NULL, 0, 0), 0) << "pl.exe still answers";
}

TEST_F(ToolBarTest, VerticalAndHorizontalLayoutsStackOrLineUpTheButtons) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // The first command turns the default horizontal layout vertical and the second turns it back.
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Command(pl, ID_TOOLBAR_LAYOUT);
    ToolBar t = Find(pl);
    EXPECT_EQ(t.Title(), vertical ? "PL" : "Plurana");
    std::vector<RECT> buttons;
    for (UINT id : {kDesktop1, kDesktop1 + 1, kDesktop1 + 2, UINT(ID_ARRANGE)}) buttons.push_back(t.ButtonRect(id));
    for (size_t i = 1; i < buttons.size(); ++i) {
      if (vertical) {
        EXPECT_EQ(buttons[i].left, buttons[0].left);
        // In a vertical layout each button starts at or below the bottom of the one before.
        EXPECT_GE(buttons[i].top, buttons[i - 1].bottom);
      } else {
        EXPECT_EQ(buttons[i].top, buttons[0].top);
        EXPECT_GE(buttons[i].left, buttons[i - 1].right);
      }
    }
    RECT frame = e2e::Rect(t.frame);
    EXPECT_EQ(frame.bottom - frame.top > frame.right - frame.left, vertical) << "the frame fits the buttons";
    RECT client{};
    GetClientRect(t.frame, &client);
    MapWindowPoints(t.frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT last = buttons.back();
    // Only the last button is checked against the client area, since the buttons before it lie
    // further up or further left.
    EXPECT_TRUE(last.right <= client.right && last.bottom <= client.bottom) << "every button is inside the frame";
  }
}

// The toolbar that is on show at shutdown is on show at the next start, and a hidden one stays hidden.
TEST_F(ToolBarTest, ShowToolBarIsWhatTheUserLeft) {
  // SetUp resets stored state only once per test, so what the first pass leaves stored is where
  // the second pass starts.
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden before the restart" : "shown before the restart");
    {
      plt::Plurana pl;
      ASSERT_TRUE(pl.Started());
      ASSERT_TRUE(IsWindowVisible(Find(pl).frame));
      if (hide) Command(pl, ID_TOOLBAR_SHOW);
      ASSERT_TRUE(pl.Close());
    }
    DWORD stored = 99;
    EXPECT_TRUE(plt::GetDword("Settings", "ShowToolBar", &stored));
    EXPECT_EQ(stored, hide ? 0u : 1u);
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    EXPECT_EQ(bool(IsWindowVisible(Find(pl).frame)), !hide);
    // Shows the toolbar again, so the test ends with it shown.
    if (hide) Command(pl, ID_TOOLBAR_SHOW);
  }
}

}  // namespace
