// End-to-end: the window extension of a running pl.exe in the windows of a test application and of
// Wine's notepad. The menu is opened the way the system-menu entry opens it (WM_SYSCOMMAND 0xC150),
// by Ctrl+click on the caption (real X input through xdotool) and chosen with keys; the results are
// read back from Windows (visibility, desktop map, size, title, layered alpha, priority class).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "E2e.h"
#include "TrayReader.h"

namespace {

const std::string kEntry = "0|S|\n49488||Plurana...\tCtrl+Click\n";

size_t Entries(HWND w) {
  std::string text = e2e::ReadSystemMenu(w);
  size_t n = 0;
  for (size_t at = text.find(kEntry); at != std::string::npos; at = text.find(kEntry, at + 1)) ++n;
  return n;
}

// Keys for a menu: a character goes as WM_CHAR (a mnemonic), a Key(...) as WM_KEYDOWN.
struct MenuKey {
  UINT message;
  WPARAM code;
};
MenuKey Char(char c) { return {WM_CHAR, WPARAM(c)}; }
MenuKey Key(WORD vk) { return {WM_KEYDOWN, vk}; }
std::vector<MenuKey> Downs(int n, std::vector<MenuKey> then) {
  std::vector<MenuKey> keys(size_t(n), Key(VK_DOWN));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Runs "xdotool ARGS" on the display of the test run (Wine starts Unix programs too; their
// handles cannot be waited on, so callers poll for the effect).
bool Xdotool(const std::string& args) {
  std::string command = "Z:\\usr\\bin\\xdotool " + args;
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// A screen point of w where it reports hit-test code `part` (HTCAPTION, HTMINBUTTON, ...).
bool PointOf(HWND w, LRESULT part, POINT* at) {
  RECT r = e2e::Rect(w);
  int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 2; x > r.left; x -= 2) {
    DWORD_PTR hit = 0;
    SendMessageTimeoutA(w, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 5000, &hit);
    if (LRESULT(hit) == part) {
      *at = POINT{x, y};
      return true;
    }
  }
  return false;
}

class WindowExtension : public testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    ASSERT_NE(plfx::TestAppControl(app_.Proc().Pid()), nullptr);
  }

  // A window of the test application that has become the foreground window, or null.
  HWND CreateInFront(const std::string& description) {
    HWND w = app_.Create(description);
    if (!w) return nullptr;
    SetForegroundWindow(w);
    return plt::WaitUntil([&] { return GetForegroundWindow() == w; }) ? w : nullptr;
  }
  // The menu open in the test application (waited for), or null.
  HWND OpenedMenu(DWORD timeoutMs = 5000) {
    HWND menu = nullptr;
    plt::WaitUntil([&] { return (menu = e2e::FindPopupMenu(app_.Proc().Pid())) != nullptr; }, timeoutMs);
    return menu;
  }
  bool MenuClosed() {
    return plt::WaitUntil([&] { return e2e::FindPopupMenu(app_.Proc().Pid()) == nullptr; });
  }
  // Reads the menu that opens, then closes it without a choice; "" when none opened.
  std::string ReadAndCloseMenu(DWORD timeoutMs = 5000) {
    HWND menu = OpenedMenu(timeoutMs);
    if (!menu) return "";
    std::string text = e2e::ReadPopupMenu(menu);
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    return MenuClosed() ? text : "";
  }
  // Opens the menu the way the system-menu entry does and chooses with keys.
  bool Choose(HWND w, const std::vector<MenuKey>& keys) {
    PostMessageA(w, WM_SYSCOMMAND, PL_SC_WINDOWEXTENSION, 0);
    HWND menu = OpenedMenu();
    if (!menu) return false;
    for (const MenuKey& k : keys) PostMessageA(menu, k.message, k.code, 0);
    return MenuClosed();
  }

  e2e::TestApp app_;
};

// ---- The system-menu entry ----------------------------------------------------------------------

TEST_F(WindowExtension, EveryWindowGetsTheEntryAndLosesItAtShutdown) {
  HWND window = app_.Create("window name=w title=EntryWindow");
  HWND tool = app_.Create("tool name=t title=EntryTool");
  plt::Process notepadProcess("notepad.exe", false);
  HWND notepad = nullptr;
  plt::WaitUntil([&] { return (notepad = plt::FindTopWindow("Untitled - Notepad", notepadProcess.Pid())) != nullptr; }, 15000);
  ASSERT_TRUE(window && tool && notepad);
  const std::vector<HWND> windows = {window, tool, notepad};
  std::vector<std::string> original;
  for (HWND w : windows) original.push_back(e2e::ReadSystemMenu(w));
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    for (HWND w : windows) EXPECT_TRUE(plt::WaitUntil([&] { return Entries(w) == 1; })) << e2e::ReadSystemMenu(w);
    ASSERT_TRUE(pl.Close());
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_EQ(e2e::ReadSystemMenu(windows[i]), original[i]);
    EXPECT_EQ(GetPropA(windows[i], PL_PROP_SYSMENU), nullptr);
  }
}

TEST_F(WindowExtension, EntriesOfARunThatDiedAreSettledAtTheNextStart) {
  HWND w = app_.Create("window name=w title=Leftover");
  ASSERT_NE(w, nullptr);
  for (DWORD enabled : {1u, 0u}) {
    SCOPED_TRACE(enabled);
    {
      plt::Plurana first;
      ASSERT_TRUE(first.Started());
      ASSERT_TRUE(plt::WaitUntil([&] { return Entries(w) == 1; }));
      first.Proc().Kill();  // no shutdown: the entry stays behind
    }
    ASSERT_EQ(Entries(w), 1u);
    plt::SetDword("Settings", "EnableWindowExtension", enabled);
    plt::Plurana second;
    ASSERT_TRUE(second.Started());
    // The start has gone through the windows once the program publishes its properties.
    ASSERT_TRUE(plt::WaitUntil([&] { return GetPropA(second.Window(), PL_PROP_NUMBER_OF_DESKTOPS) != nullptr; }));
    if (enabled) {
      ASSERT_TRUE(plt::WaitUntil([&] { return GetPropA(w, PL_PROP_SYSMENU) != nullptr; }));
    }
    EXPECT_EQ(Entries(w), size_t(enabled));
  }
}

// ---- Commands of the menu -----------------------------------------------------------------------

TEST_F(WindowExtension, MenuMovesCopiesAndMakesWindowsGlobal) {
  plt::SetString("Settings\\Desktop2", "Title", "Mail");
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  struct Case {
    const char* title;
    std::vector<MenuKey> keys;
    bool visible;
    DWORD map;
  };
  const Case cases[] = {
      {"MoveMe", {Char('m'), Char('2')}, false, 0x2},
      {"CopyMe", {Char('c'), Char('3')}, true, 0x5},
      {"GlobalMe", {Char('m'), Char('g')}, true, 0x200},
  };
  std::vector<HWND> windows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    HWND w = app_.Create(std::string("window title=") + c.title);
    ASSERT_NE(w, nullptr);
    if (c.map == 0x2) {  // the menu names desktop 2 by its title
      PostMessageA(w, WM_SYSCOMMAND, PL_SC_WINDOWEXTENSION, 0);
      std::string text = ReadAndCloseMenu();
      EXPECT_NE(text.find("  21||  &2. Mail\n"), std::string::npos) << text;
    }
    ASSERT_TRUE(Choose(w, c.keys));
    EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(w) == c.map; })) << std::hex << e2e::MapOf(w);
    EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Visible(w) == c.visible; }));
    for (int d = 0; d < 3 && c.map != 0x200; ++d)
      EXPECT_EQ(e2e::Ask(pl.Window(), PL_WM_IS_WINDOW_PRESENT, WPARAM(w), d), LRESULT((c.map >> d) & 1)) << d;
    windows.push_back(w);
  }
  // On desktop 2: the moved and the global window; on desktop 3: the copied and the global one.
  const bool shownOn[2][3] = {{true, false, true}, {false, true, true}};
  for (int desktop : {2, 3}) {
    ASSERT_TRUE(e2e::SwitchTo(desktop));
    for (size_t i = 0; i < windows.size(); ++i)
      EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Visible(windows[i]) == shownOn[desktop - 2][i]; })) << desktop << " " << i;
  }
}

// Hiding a window that lives only on this desktop hides it for good: the user is asked first. A
// window that lives on another desktop too is hidden at once (it comes back there).
TEST_F(WindowExtension, HideAsksOnlyWhenNothingWouldBringTheWindowBack) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  struct Case {
    const char* title;
    bool copied;         // copied to desktop 2 first
    const char* answer;  // the button pressed in the question, null: no question
    bool hidden;
  };
  const Case cases[] = {{"KeepMe", false, "&No", false}, {"HideMe", false, "&Yes", true}, {"Elsewhere", true, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    HWND w = app_.Create(std::string("window title=") + c.title);
    ASSERT_NE(w, nullptr);
    if (c.copied) {
      ASSERT_TRUE(Choose(w, {Char('c'), Char('2')}));
      ASSERT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(w) == 0x3; }));
    }
    ASSERT_TRUE(Choose(w, {Char('h')}));
    if (c.answer) {
      ASSERT_TRUE(plt::AnswerBox("Plurana - Hide Window", c.answer));
      ASSERT_TRUE(plt::WaitUntil([&] { return plt::FindTopWindow("Plurana - Hide Window") == nullptr; }));
    }
    EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Visible(w) != c.hidden; }));
    EXPECT_EQ(plt::FindTopWindow("Plurana - Hide Window"), nullptr);
  }
}

TEST_F(WindowExtension, HotKeyOpensTheMenuOfTheForegroundWindow) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND w = CreateInFront("window title=ByHotKey");
  ASSERT_NE(w, nullptr);
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_HOTKEY, PL_HOTKEY_WINDOWEXTENSION);
  ASSERT_NE(OpenedMenu(), nullptr);
  // The program goes on while the user chooses.
  EXPECT_EQ(e2e::Ask(pl.Window(), PL_WM_IS_WINDOW_PRESENT, WPARAM(w), 0), 1);
  std::string text = ReadAndCloseMenu();
  EXPECT_NE(text.find("0|D|Plurana (ByHotKey)\n"), std::string::npos) << text;
}

TEST_F(WindowExtension, RollingUpLeavesTheCaptionAndRollingDownTheExactHeight) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND w = app_.Create("window title=Rolling x=100 y=100 w=320 h=240");
  HWND console = app_.Create("console title=NoRoll x=500 y=100 w=320 h=240");
  ASSERT_TRUE(w && console);
  auto clientHeight = [&] {
    RECT c{};
    GetClientRect(w, &c);
    return c.bottom - c.top;
  };
  auto title = [&] {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof(text));
    return std::string(text);
  };
  auto rolledUp = [&] { return UINT_PTR(GetPropA(w, PL_PROP_ROLLED_UP)); };

  // Up by the menu, down by the roll hotkey (which toggles), twice over, moving it in between.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Choose(w, {Char('u')}));
    ASSERT_TRUE(plt::WaitUntil([&] { return rolledUp() == 1 && clientHeight() == 0; })) << clientHeight();
    EXPECT_TRUE(plt::WaitUntil([&] { return title() == "Rolling (Rolled up - press Alt-R to roll down)"; })) << title();
    EXPECT_GT(e2e::Rect(w).bottom - e2e::Rect(w).top, 0);
    SetWindowPos(w, nullptr, 150 + 50 * round, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (round == 0) {
      ASSERT_TRUE(Choose(w, {Char('d')}));
    } else {
      SetForegroundWindow(w);
      ASSERT_TRUE(plt::WaitUntil([&] { return GetForegroundWindow() == w; }));
      PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_HOTKEY, PL_HOTKEY_ROLL);
    }
    ASSERT_TRUE(plt::WaitUntil([&] { return e2e::Rect(w).bottom - e2e::Rect(w).top == 240; }));
    EXPECT_EQ(e2e::Rect(w).top, 300);
    EXPECT_TRUE(plt::WaitUntil([&] { return title() == "Rolling"; })) << title();
    EXPECT_EQ(rolledUp(), 0u);
  }
  // A console window is never rolled: its roll request is handled before the one posted after it.
  RECT consoleBefore = e2e::Rect(console);
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ROLL_UP, LPARAM(console));
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ROLL_UP, LPARAM(w));
  ASSERT_TRUE(plt::WaitUntil([&] { return rolledUp() == 1; }));
  RECT consoleAfter = e2e::Rect(console);
  EXPECT_TRUE(EqualRect(&consoleBefore, &consoleAfter));
  EXPECT_EQ(GetPropA(console, PL_PROP_ROLLED_UP), nullptr);
}

// Rolled up, a window keeps exactly its caption and frames, as Wine measured them before: the
// small caption of a tool window, the caption of a dialog-framed pop-up (whose style carries
// DS_MODALFRAME, the bit that tool windows have in their extended style) and a sizable window.
TEST_F(WindowExtension, EveryKindOfWindowRollsUpToExactlyItsCaption) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  const char* const descriptions[] = {"tool title=RollTool x=50 y=50 w=300 h=200",
                                      "popup title=RollDialog style=0x80C80080 x=400 y=50 w=300 h=200",
                                      "window title=RollFrame x=50 y=400 w=300 h=200"};
  for (const char* description : descriptions) {
    SCOPED_TRACE(description);
    HWND w = app_.Create(description);
    ASSERT_NE(w, nullptr);
    RECT outer = e2e::Rect(w), client{};
    GetClientRect(w, &client);
    const LONG frames = (outer.bottom - outer.top) - client.bottom;
    PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ROLL_UP, LPARAM(w));
    EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Rect(w).bottom - e2e::Rect(w).top == frames; }))
        << e2e::Rect(w).bottom - e2e::Rect(w).top << " instead of " << frames;
    PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ROLL_DOWN, LPARAM(w));
    EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Rect(w).bottom - e2e::Rect(w).top == outer.bottom - outer.top; }));
  }
}

TEST_F(WindowExtension, TransparencyAndPriorityTakeEffectInTheWindowsProcess) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND w = app_.Create("window title=Levels");
  ASSERT_NE(w, nullptr);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, app_.Proc().Pid());
  ASSERT_NE(process, nullptr);
  // Top level: header, Bottom, Top, Remove, Roll, Hide, Transparency (7th), Priority (8th).
  struct Case {
    int downs;
    int entry;  // position in the submenu after its header
    BYTE alpha;
    DWORD priority;
  };
  const Case cases[] = {{7, 2, 128, 0}, {7, 4, 255, 0}, {8, 2, 0, HIGH_PRIORITY_CLASS}, {8, 4, 0, IDLE_PRIORITY_CLASS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::vector<MenuKey> keys = Downs(c.downs, {Key(VK_RIGHT)});
    for (int i = 0; i < c.entry; ++i) keys.push_back(Key(VK_DOWN));
    keys.push_back(Key(VK_RETURN));
    ASSERT_TRUE(Choose(w, keys));
    if (c.priority) {
      EXPECT_TRUE(plt::WaitUntil([&] { return GetPriorityClass(process) == c.priority; })) << GetPriorityClass(process);
    } else {
      BYTE alpha = 0;
      DWORD flags = 0;
      EXPECT_TRUE(plt::WaitUntil([&] {
        return GetLayeredWindowAttributes(w, nullptr, &alpha, &flags) && alpha == c.alpha && (flags & LWA_ALPHA);
      })) << int(alpha);
    }
  }
  CloseHandle(process);
}

// ---- Real input: Ctrl+click on the caption, Shift with minimise and maximise -------------------

TEST_F(WindowExtension, CtrlClickAndShiftWithTheCaptionButtonsWithRealInput) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND w = CreateInFront("window title=RealInput x=200 y=200 w=400 h=300");
  ASSERT_NE(w, nullptr);
  POINT caption{};
  ASSERT_TRUE(PointOf(w, HTCAPTION, &caption));

  char args[160];
  snprintf(args, sizeof(args), "mousemove %ld %ld keydown ctrl click 1 keyup ctrl", long(caption.x) - 60, long(caption.y));
  ASSERT_TRUE(Xdotool(args));
  std::string text = ReadAndCloseMenu(10000);
  EXPECT_NE(text.find("0|D|Plurana (RealInput)\n"), std::string::npos) << text;

  // With Shift the minimise and maximise buttons roll the window up and down instead. Without it,
  // maximising a rolled-up window is refused: that click goes first in the same input sequence
  // (a second apart, not a double click), so once the shifted one has rolled the window down, the
  // plain one was handled before it.
  POINT button{};
  ASSERT_TRUE(PointOf(w, HTMINBUTTON, &button));
  snprintf(args, sizeof(args), "mousemove %ld %ld keydown shift click 1 keyup shift", long(button.x), long(button.y));
  ASSERT_TRUE(Xdotool(args));
  EXPECT_TRUE(plt::WaitUntil([&] { return UINT_PTR(GetPropA(w, PL_PROP_ROLLED_UP)) == 1; }, 10000));
  EXPECT_FALSE(IsIconic(w));

  ASSERT_TRUE(PointOf(w, HTMAXBUTTON, &button));
  snprintf(args, sizeof(args), "mousemove %ld %ld click 1 sleep 1 keydown shift click 1 keyup shift", long(button.x),
           long(button.y));
  ASSERT_TRUE(Xdotool(args));
  EXPECT_TRUE(plt::WaitUntil([&] { return GetPropA(w, PL_PROP_ROLLED_UP) == nullptr; }, 10000));
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Rect(w).bottom - e2e::Rect(w).top == 300; }));
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_FALSE(IsIconic(w));
}

}  // namespace
