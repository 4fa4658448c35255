// The message protocol of pl.exe as other programs use it: moving, copying, removing and querying
// windows, external codes during a switch, the start command, pop-ups rerouted to their owner's
// desktop, and bad input of every kind.
#include <gtest/gtest.h>
#include <set>
#include "E2e.h"
#include "plWire.h"

namespace {

using e2e::Ask;
using e2e::CurrentDesktop;
using e2e::MapOf;
using e2e::Visible;

const char* const kLog = "c:\\plurana-protocol.log";

DWORD Bit(int d) { return 1u << d; }


struct TextSearch {
  const char* text;
  bool found;
};

BOOL CALLBACK FindChildText(HWND child, LPARAM p) {
  auto* search = reinterpret_cast<TextSearch*>(p);
  char text[512] = {};
  DWORD_PTR n = 0;
  SendMessageTimeoutA(child, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000, &n);
  if (strstr(text, search->text)) search->found = true;
  return !search->found;
}

// A message box titled `title` that shows `text`; it is answered with `button`.
bool BoxSays(const char* title, const char* text, const char* button) {
  HWND box = nullptr;
  if (!plt::WaitUntil([&] { return (box = plt::FindTopWindow(title)) != nullptr; }, 10000)) return false;
  TextSearch search{text, false};
  EnumChildWindows(box, &FindChildText, reinterpret_cast<LPARAM>(&search));
  plt::WaitUntil([&] { return plt::ClickButton(box, button); }, 2000);
  plt::WaitUntil([&] { return !IsWindow(box); });
  return search.found;
}

BOOL CALLBACK CollectNotepads(HWND w, LPARAM p) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof(cls));
  if (strcmp(cls, "Notepad") == 0) reinterpret_cast<std::set<HWND>*>(p)->insert(w);
  return TRUE;
}

std::set<HWND> Notepads() {
  std::set<HWND> found;
  EnumWindows(&CollectNotepads, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Ends the processes of the windows it was given.
struct WindowProcesses {
  std::vector<HWND> windows;
  ~WindowProcesses() {
    for (HWND w : windows) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (HANDLE p = pid ? OpenProcess(PROCESS_TERMINATE, FALSE, pid) : nullptr) {
        TerminateProcess(p, 0);
        CloseHandle(p);
      }
    }
  }
};

class Protocol : public e2e::Session {
 protected:
  Protocol() : Session(kLog) {}
};

TEST_F(Protocol, MoveCopyRemoveAndQueryWindowsFromAnotherProcess) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND main = pl.Window();
  e2e::TestApp app;
  HWND moved = app.Create("window name=m title=Moved");
  HWND copied = app.Create("window name=c title=Copied");
  HWND single = app.Create("window name=s title=Single");
  ASSERT_TRUE(moved && copied && single);

  EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(moved), 2), 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(moved); })) << "moved to desktop 3: hidden";
  EXPECT_EQ(MapOf(moved), Bit(2));
  EXPECT_EQ(e2e::RecoveryWindows(2), std::vector<HWND>{moved});

  EXPECT_EQ(Ask(main, PL_WM_COPY_WINDOW, WPARAM(copied), 1), 0);
  EXPECT_TRUE(Visible(copied)) << "a copy stays where it is";
  EXPECT_EQ(MapOf(copied), Bit(0) | Bit(1));

  struct Query {
    HWND w;
    int desktop;
    LRESULT present;
  } queries[] = {{moved, 2, 1}, {moved, 0, 0}, {copied, 0, 1}, {copied, 1, 1}, {copied, 2, 0}, {single, 0, 1},
                 {single, 9, 0}};
  for (const Query& q : queries)
    EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(q.w), q.desktop), q.present) << q.w << " on " << q.desktop;

  EXPECT_EQ(Ask(main, PL_WM_REMOVE_WINDOW, WPARAM(copied), 0), 1) << "it lives on desktop 2 as well";
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(copied); }));
  EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(copied), 0), 0);
  EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(copied), 1), 1);
  EXPECT_EQ(Ask(main, PL_WM_REMOVE_WINDOW, WPARAM(single), 0), 0) << "only on this desktop: left alone";
  EXPECT_TRUE(Visible(single));

  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(moved); })) << "the moved window is on desktop 3";
  EXPECT_FALSE(Visible(copied));
  EXPECT_FALSE(Visible(single));
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(copied); })) << "the copy is on desktop 2";
  EXPECT_FALSE(Visible(moved));
}

// A running program and a window of a test application that was made global.
struct WithGlobalWindow {
  plt::Plurana pl;
  e2e::TestApp app;
  HWND w = app.Create("window name=g title=Global");
  bool ready = pl.Started() && w && Ask(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(w), PL_GLOBAL_DESKTOP) == 0;
};

TEST_F(Protocol, GlobalWindowMovedToTheCurrentDesktopBecomesLocalAgain) {
  WithGlobalWindow global;
  ASSERT_TRUE(global.ready);
  const HWND main = global.pl.Window(), w = global.w;
  EXPECT_EQ(MapOf(w), Bit(PL_GLOBAL_DESKTOP));
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Visible(w)) << "a global window is on every desktop";
  EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(w), PL_GLOBAL_DESKTOP), 1);

  EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(w), 1), 0) << "moved to the current desktop, desktop 2";
  EXPECT_EQ(MapOf(w), Bit(1)) << "the global bit is gone";
  EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(w), PL_GLOBAL_DESKTOP), 0);
  EXPECT_TRUE(Visible(w));
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(w); })) << "a normal window of desktop 2 now";
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); }));
}

// A global window copied to another desktop is no longer global, but stays on the desktop where
// the user sees it: its map names the current desktop and the target, and both show it.
TEST_F(Protocol, GlobalWindowCopiedElsewhereStaysOnTheCurrentDesktop) {
  WithGlobalWindow global;
  ASSERT_TRUE(global.ready);
  const HWND main = global.pl.Window(), w = global.w;
  ASSERT_TRUE(e2e::SwitchTo(4));

  EXPECT_EQ(Ask(main, PL_WM_COPY_WINDOW, WPARAM(w), 2), 0);
  EXPECT_EQ(MapOf(w), Bit(3) | Bit(2));
  EXPECT_TRUE(Visible(w));
  for (int d : {3, 2}) EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(w), d), 1) << d;
  EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(w), PL_GLOBAL_DESKTOP), 0);
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(w); })) << "on no other desktop";
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); })) << "on the target";
  ASSERT_TRUE(e2e::SwitchTo(4));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); })) << "and where it was seen";
}

// Requests that follow each other faster than a busy application carries out the hides and shows
// they send it: the window ends as the last request says.
TEST_F(Protocol, RequestsFasterThanABusyApplicationEndAsTheLastOneSays) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND main = pl.Window();
  struct Step {
    UINT msg;
    LPARAM desktop;
  };
  struct Case {
    const char* name;
    Step first, second;
    bool visible;
    DWORD map;
  };
  const Case cases[] = {
      {"moved away, then made global", {PL_WM_MOVE_WINDOW, 2}, {PL_WM_MOVE_WINDOW, PL_GLOBAL_DESKTOP}, true,
       Bit(PL_GLOBAL_DESKTOP)},
      {"moved away, then back", {PL_WM_MOVE_WINDOW, 2}, {PL_WM_MOVE_WINDOW, 0}, true, Bit(0)},
      {"made global, then moved away", {PL_WM_MOVE_WINDOW, PL_GLOBAL_DESKTOP}, {PL_WM_MOVE_WINDOW, 2}, false, Bit(2)},
  };
  e2e::TestApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = app.Create(std::string("window title=\"") + c.name + "\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(app.Command("hang 1500"));
    EXPECT_EQ(Ask(main, c.first.msg, WPARAM(w), c.first.desktop), 0);
    EXPECT_EQ(Ask(main, c.second.msg, WPARAM(w), c.second.desktop), 0);
    ASSERT_TRUE(plt::WaitUntil([&] { return app.Command("ping"); }, 10000));
    Sleep(200);
    EXPECT_EQ(Visible(w), c.visible);
    EXPECT_EQ(MapOf(w), c.map);
  }
}

TEST_F(Protocol, HotkeyCodeIsDroppedWhileASwitchRuns) {
  auto pl = StartLogged();
  ASSERT_TRUE(pl->Started());
  e2e::TestApp hung;
  HWND w = hung.Create("window name=h title=Hung");
  ASSERT_TRUE(w);
  ASSERT_TRUE(hung.Command("hang 20000"));

  // The switch to desktop 2 waits on the hung window and asks; its question runs a message loop,
  // so the code is received in the middle of the switch.
  plt::Process second("\"" + plt::BinPath("pl.exe") + "\" 2", false);
  ASSERT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow("Plurana - Failed to hide windows") != nullptr; }, 15000));
  PostMessageA(pl->Window(), PL_WM_EXTERNAL, EXT_HOTKEY, 3);
  EXPECT_TRUE(plt::WaitUntil([&] { return LogHas("Entered CPLMain::OnExternalMessage(1, 3)"); }));
  // Window requests would change the desktop lists the switch is working through: a sender that
  // waits for the answer is refused, and told so.
  e2e::TestApp other;
  HWND bystander = other.Create("window name=b title=Bystander x=400");
  ASSERT_TRUE(bystander);
  EXPECT_EQ(Ask(pl->Window(), PL_WM_MOVE_WINDOW, WPARAM(bystander), 2), PL_REPLY_BUSY);
  EXPECT_EQ(Ask(pl->Window(), PL_WM_COPY_WINDOW, WPARAM(bystander), 2), PL_REPLY_BUSY);
  EXPECT_EQ(MapOf(bystander), 0u) << "nothing recorded while switching";
  ASSERT_TRUE(plt::AnswerBox("Plurana - Failed to hide windows", "&No"));
  ASSERT_TRUE(plt::WaitUntil([] { return CurrentDesktop() == 1; }, 10000));
  ASSERT_TRUE(Settle(pl->Window()));
  EXPECT_EQ(CurrentDesktop(), 1u) << "the code of desktop 3 was dropped, not queued";
  EXPECT_FALSE(LogHas("Entered CPLMain::OnHotKey(3)"));
  hung.Proc().Kill();
}

TEST_F(Protocol, StartCommandStartsTheProgramOnItsDesktop) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  std::set<HWND> before = Notepads();
  WindowProcesses started;
  {
    plt::Process second("\"" + plt::BinPath("pl.exe") + "\" 2,notepad", false);
    ASSERT_TRUE(second.WaitExit(10000));
  }
  HWND np = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] {
    for (HWND w : Notepads())
      if (!before.count(w)) np = w;
    return np != nullptr;
  }, 15000));
  started.windows.push_back(np);
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(np) && MapOf(np) == Bit(1); }, 10000))
      << "the new window waits hidden on desktop 2 while desktop 1 is current";
  std::string command;
  EXPECT_TRUE(plt::GetString("Settings", PL_REG_START_COMMAND, &command)) << "the value stays";

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(np); })) << "shown when desktop 2 is entered";
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(np); }));
}

TEST_F(Protocol, StartCommandWithoutADesktopNumberIsRefused) {
  auto pl = StartLogged();
  ASSERT_TRUE(pl->Started());
  std::set<HWND> before = Notepads();
  for (const char* command : {"0,notepad", "abc,notepad", "12,notepad", "6,notepad"}) {
    SCOPED_TRACE(command);
    plt::SetString("Settings", PL_REG_START_COMMAND, command);
    PostMessageA(pl->Window(), PL_WM_EXTERNAL, EXT_START_COMMAND, 0);
    EXPECT_TRUE(BoxSays("Plurana - Start", "Invalid Desktop Number in Start Command", "OK"));
  }
  // Once every request has been handled, no program was started: a start is logged before the
  // process is created, so one whose window would come late is seen too.
  ASSERT_TRUE(Settle(pl->Window()));
  EXPECT_FALSE(LogHas("Entered CPLMain::StartOnDesk")) << "nothing was started";
  EXPECT_EQ(Notepads(), before);
}

TEST_F(Protocol, PopupOfAnOwnerOnAnotherDesktopWaitsThere) {
  auto pl = StartLogged();
  ASSERT_TRUE(pl->Started());
  HWND main = pl->Window();
  e2e::TestApp app;
  HWND owner = app.Create("window name=o title=Owner");
  HWND here = app.Create("window name=h title=Here");
  ASSERT_TRUE(owner && here);
  ASSERT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(owner), 1), 0);
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(owner); }));

  HWND popup = app.Create("popup name=p title=Popup owner=o x=200 y=200 w=200 h=120");
  HWND stays = app.Create("popup name=q title=Stays owner=h x=300 y=300 w=200 h=120");
  ASSERT_TRUE(popup && stays);
  // The hooks library posts this when the pop-up paints while its owner is hidden.
  PostMessageA(main, PL_WM_EXTERNAL, EXT_REROUTE_POPUP, LPARAM(popup));
  PostMessageA(main, PL_WM_EXTERNAL, EXT_REROUTE_POPUP, LPARAM(stays));
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(popup); })) << "hidden, waiting for desktop 2";
  ASSERT_TRUE(Settle(main));
  EXPECT_TRUE(Visible(stays)) << "its owner is on this desktop";

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(popup) && Visible(owner); })) << "it appears with its owner";
}

TEST_F(Protocol, CompanionWindowsFollowTheirApplication) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND main = pl.Window();
  e2e::TestApp delphi, excel, otherExcel;
  // A hidden-style application window of no size owns the forms and carries the taskbar button.
  HWND app = delphi.Create("window name=t class=TApplication style=0x80000000 w=0 h=0 title=App");
  HWND form1 = delphi.Create("window name=f1 title=Form1 owner=t");
  HWND form2 = delphi.Create("window name=f2 title=Form2 owner=t x=300");
  HWND xl = excel.Create("window name=x class=XLMAIN title=Book");
  HWND sheet1 = excel.Create("window name=s1 class=MS-SDla title=Sheet1");
  HWND sheet2 = excel.Create("window name=s2 class=MS-SDla title=Sheet2 x=300");
  HWND foreign = otherExcel.Create("window name=s3 class=MS-SDla title=Other");
  ASSERT_TRUE(app && form1 && form2 && xl && sheet1 && sheet2 && foreign);

  // The application is busy: the hide of the first form reaches it only after the second move.
  ASSERT_TRUE(delphi.Command("hang 3000"));
  EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(form1), 1), 0);
  EXPECT_EQ(MapOf(form1), Bit(1));
  EXPECT_EQ(MapOf(app), 0u) << "another form of the application stays behind, so does the application";
  EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(form2), 1), 0);
  EXPECT_EQ(MapOf(app), Bit(1)) << "the last form takes the application window along";

  EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(sheet1), 2), 0);
  for (HWND w : {sheet1, xl, sheet2}) EXPECT_EQ(MapOf(w), Bit(2)) << w;
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(xl) && !IsWindowVisible(sheet2); }));
  EXPECT_TRUE(Visible(foreign)) << "windows of another process stay";
  EXPECT_EQ(e2e::RecoveryWindows(2).size(), 3u) << "each recorded once";
}

// Bad input from other processes: pl.exe refuses it (moves and copies answer PL_REPLY_REFUSED, the
// other requests 0), changes nothing and keeps running.
TEST_F(Protocol, BadInputNeverCrashesOrCorrupts) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND main = pl.Window();
  e2e::TestApp app;
  HWND real = app.Create("window name=r title=Real");
  HWND dead = app.Create("window name=d title=Dead");
  ASSERT_TRUE(real && dead);
  ASSERT_TRUE(app.Command("destroy d"));
  HWND progman = FindWindowA("Progman", "Program Manager");
  HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
  const DWORD progmanMap = MapOf(progman);

  const HWND handles[] = {nullptr, HWND(1), HWND(UINT_PTR(0xFFFFFFFF)), dead, GetDesktopWindow(), main, progman,
                          taskbar};
  const LPARAM desktops[] = {-1, 10, 11, 0x7FFFFFFF, 1};
  for (HWND h : handles) {
    for (LPARAM d : desktops) {
      SCOPED_TRACE(testing::Message() << "window " << h << " desktop " << d);
      EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(h), d), PL_REPLY_REFUSED);
      EXPECT_EQ(Ask(main, PL_WM_COPY_WINDOW, WPARAM(h), d), PL_REPLY_REFUSED);
      EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(h), d), 0);
      EXPECT_EQ(Ask(main, PL_WM_RELOCATE_WINDOW, WPARAM(h), d), 0);
    }
    EXPECT_EQ(Ask(main, PL_WM_REMOVE_WINDOW, WPARAM(h), 0), 0);
    for (UINT code : {3u, 11u, 12u, 26u, 27u, 1u, 18u, 19u, 20u, 25u, 99u})
      EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, code, LPARAM(h)), 0) << "code " << code;
  }
  // The desktop menu of a desktop that does not exist opens no menu (a menu left open would
  // hold every later request: the switch at the end shows it did not happen).
  for (LPARAM d : {-1, 9, 10, 11, 0x7FFFFFFF})
    EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_DESKTOP_MENU, d), 0) << "desktop " << d;
  for (LPARAM d : {-1, 5, 10, 11, 0x7FFFFFFF}) {
    EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(real), d), PL_REPLY_REFUSED);
    EXPECT_EQ(Ask(main, PL_WM_COPY_WINDOW, WPARAM(real), d), PL_REPLY_REFUSED);
  }
  EXPECT_TRUE(Visible(real)) << "no move to a desktop that does not exist";
  EXPECT_EQ(MapOf(real), 0u);

  // Start commands that cannot be run: too long, of another type, without a comma.
  std::set<HWND> notepads = Notepads();
  plt::SetString("Settings", PL_REG_START_COMMAND, "1,notepad " + std::string(1100, 'x'));
  EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_START_COMMAND, 0), 0);
  plt::SetDword("Settings", PL_REG_START_COMMAND, 2);
  EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_START_COMMAND, 0), 0);
  plt::SetString("Settings", PL_REG_START_COMMAND, "notepad");
  EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_START_COMMAND, 0), 0);
  EXPECT_EQ(plt::FindTopWindow("Plurana - Start"), nullptr) << "only a beep";

  // Icon names with a gap: nothing is done and no name is left behind for the next request.
  SetPropA(main, PL_PROP_PLC_NUMBER_OF_ICONS, HANDLE(3));
  SetPropA(main, "Icon zero", HANDLE(UINT_PTR(PL_ICON_NAME_PROP_BASE + 0)));
  SetPropA(main, "Icon two", HANDLE(UINT_PTR(PL_ICON_NAME_PROP_BASE + 2)));
  EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_MOVE_ICON, 1), 0);
  EXPECT_EQ(GetPropA(main, "Icon zero"), nullptr);
  EXPECT_EQ(GetPropA(main, "Icon two"), nullptr);
  SetPropA(main, PL_PROP_PLC_NUMBER_OF_ICONS, HANDLE(0x7FFFFFFF));
  EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_COPY_ICON, 9), 0);
  RemovePropA(main, PL_PROP_PLC_NUMBER_OF_ICONS);
  EXPECT_EQ(Ask(main, PL_WM_EXTERNAL, EXT_REMOVE_ICON, 0), 0);

  // Still running, its lists consistent: nothing foreign was recorded, the shell stays global.
  ASSERT_TRUE(pl.Proc().Running());
  EXPECT_EQ(MapOf(main), 0u);
  EXPECT_EQ(MapOf(GetDesktopWindow()), 0u);
  EXPECT_EQ(MapOf(progman), progmanMap);
  EXPECT_TRUE(Visible(progman));
  EXPECT_TRUE(Visible(taskbar));
  for (int slot = 0; slot < PL_DESKTOP_SLOTS; ++slot)
    for (HWND w : e2e::RecoveryWindows(slot))
      EXPECT_TRUE(slot == PL_GLOBAL_DESKTOP ? (w == progman || w == taskbar) : w == real) << "slot " << slot;
  EXPECT_EQ(Notepads(), notepads);

  // And it still does its work.
  EXPECT_EQ(Ask(main, PL_WM_MOVE_WINDOW, WPARAM(real), 2), 0);
  EXPECT_EQ(Ask(main, PL_WM_IS_WINDOW_PRESENT, WPARAM(real), 2), 1);
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(real); }));
  EXPECT_TRUE(Visible(taskbar));
}

}  // namespace
