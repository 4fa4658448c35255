// The window extension at the hooks' level: the menu as it is built for a window, the menu opened
// by request 6 inside another process (following the number of desktops and their titles), the
// system-menu entry added and removed in every window through CWindowExtension, and a hooked
// process that is fed menu commands with bad parameters. This test process plays the main program.
#include "HooksTestSupport.h"
#include "MenuProbe.h"
#include "TestApp.h"
#include "TestSupport.h"
#include "TrayReader.h"
#include "WindowExtension.h"
#include "plHooks.h"
#include "plWire.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<MSG> g_received;  // what the menu asked of the main program (window requests, rolls)

LRESULT CALLBACK StandInProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const bool roll = msg == PL_WM_EXTERNAL && (wp == EXT_ROLL_UP || wp == EXT_ROLL_DOWN);
  if (roll || msg == PL_WM_MOVE_WINDOW || msg == PL_WM_COPY_WINDOW || msg == PL_WM_REMOVE_WINDOW) {
    g_received.push_back(MSG{w, msg, wp, lp, 0, {}});
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// The main program's side of the hooks: its window, the message completion event, the hooks.
class MainProgramStandIn {
 public:
  MainProgramStandIn() {
    plhInit();
    WNDCLASSA wc{};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PlMenuTestMain";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, wc.lpszClassName, "stand-in", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
    done_ = CreateEventA(nullptr, TRUE, FALSE, PL_EVENT_MESSAGE_COMPLETION);
    plhSetNotifyWindow(window_);
    plhSetNumberOfDesktops(5);
    plhSetCurrentDesktop(0);
    plhEnableWindowExtension(TRUE);
    plhHook();
    g_received.clear();
  }
  ~MainProgramStandIn() {
    plhUnHook();
    plhSetNotifyWindow(nullptr);
    DestroyWindow(window_);
    CloseHandle(done_);
  }
  HWND Window() const { return window_; }
  HANDLE Done() const { return done_; }

 private:
  HWND window_ = nullptr;
  HANDLE done_ = nullptr;
};

std::string Describe(HMENU menu) {
  char text[16384];
  MenuProbeDescribe(menu, text, sizeof(text));
  return text;
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// The lines of a description that name a pop-up's items, from its line to the next line as deep.
std::string Section(const std::string& text, const std::string& popupLine) {
  size_t at = text.find(popupLine + "\n");
  if (at == std::string::npos) return "";
  size_t depth = popupLine.find_first_not_of(' ');
  size_t end = at + popupLine.size() + 1;
  while (end < text.size() && text.find_first_not_of(' ', end) - end > depth) end = text.find('\n', end) + 1;
  return text.substr(at, end - at);
}

// The main program's stand-in and a test application whose window is `w`, titled `title`.
struct InAnotherProcess {
  explicit InAnotherProcess(const std::string& title) {
    app.Start("\"" + plt::BinPath(PLTA_EXE) + "\"", false);
    plt::WaitUntil([&] { return (control = plfx::TestAppControl(app.Pid())) != nullptr; }, 10000);
    if (control) w = plfx::TestAppCreate(control, "window title=" + title);
  }
  MainProgramStandIn main;
  plt::Process app;
  HWND control = nullptr;
  HWND w = nullptr;
};

// The shared configuration a menu is built from, restored afterwards.
class SharedConfig {
 public:
  SharedConfig()
      : shared_(plt::SharedSection()),
        platform_(shared_->m_nPlatform),
        count_(shared_->m_nNumberOfDesktops),
        current_(shared_->m_nCurrentDesktop) {}
  ~SharedConfig() {
    shared_->m_nPlatform = platform_;
    shared_->m_nNumberOfDesktops = count_;
    shared_->m_nCurrentDesktop = current_;
  }
  PlhShared* operator->() { return shared_; }

 private:
  PlhShared* shared_;
  int platform_, count_, current_;
};

}  // namespace

// ---- The menu as built for a window -------------------------------------------------------------

TEST(WindowMenu, BuiltForTheWindowAndItsDesktops) {
  struct Case {
    const char* title;
    DWORD map;  // QRW\PL\DesktopMap, 0: none
    int current;
    bool topmost, rolledUp;
    int platform;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      // An unmapped window counts as on the current desktop only: Remove and that desktop grayed.
      {"Short", 0, 1, false, false, 5,
       {"0|D|Plurana (Short)", "4|G|  &Remove from this Desktop", "  21|G|  &2. Desk 2", "  31|G|  &2. Desk 2",
        "  20||  &1. Desk 1", "  40||  &Global", "2||  Always On &Top", "5||  Roll &Up", "0|P|  Transparency"},
       {"4||  &Remove from this Desktop"}},
      // On desktops 1 and 3: both grayed, and it can leave this one.
      {"0123456789ABCDE", 0x5, 0, false, false, 5,
       {"0|D|Plurana (0123456789ABCDE)", "4||  &Remove from this Desktop", "  20|G|  &1. Desk 1",
        "  22|G|  &3. Desk 3", "  21||  &2. Desk 2"},
       {}},
      // Global: no desktop counts, Global and Remove grayed; 16 characters are cut to 15 and "...".
      {"0123456789ABCDEF", PLH_GLOBAL_BIT, 2, false, false, 5,
       {"0|D|Plurana (0123456789ABCDE...)", "  40|G|  &Global", "  22||  &3. Desk 3", "4|G|  &Remove from this Desktop"},
       {}},
      // Topmost and rolled up; no transparency before Windows 2000.
      {"", 0x1, 0, true, true, 3,
       {"0|D|Plurana", "3|C|  Always On &Top", "6||  Roll &Down"},
       {"0|P|  Transparency", "5||  Roll &Up"}},
  };
  SharedConfig shared;
  for (int i = 0; i < 5; ++i) plhSetDesktopTitle(i, ("Desk " + std::to_string(i + 1)).c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    shared->m_nPlatform = c.platform;
    shared->m_nNumberOfDesktops = 5;
    shared->m_nCurrentDesktop = c.current;
    HWND w = CreateWindowExA(c.topmost ? WS_EX_TOPMOST : 0, "STATIC", c.title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    if (c.map) SetPropA(w, PL_PROP_DESKTOP_MAP, HANDLE(UINT_PTR(c.map)));
    if (c.rolledUp) SetPropA(w, PL_PROP_ROLLED_UP, HANDLE(1));
    HMENU menu = plhMakeMenu(w);
    ASSERT_NE(menu, nullptr);
    std::string text = Describe(menu);
    DestroyMenu(menu);
    DestroyWindow(w);
    for (const auto& line : c.present) EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    for (const auto& line : c.absent) EXPECT_FALSE(Has(text, line)) << line << "\n" << text;
  }
}

TEST(WindowMenu, MainMenuOrderAndThePropertiesOfTheWindow) {
  SharedConfig shared;
  shared->m_nPlatform = PLH_PLATFORM_XP;
  shared->m_nNumberOfDesktops = 2;
  shared->m_nCurrentDesktop = 0;
  plhSetDesktopTitle(0, "Work");
  plhSetDesktopTitle(1, "Play");
  HWND w = CreateWindowExA(0, "STATIC", "Props", WS_OVERLAPPEDWINDOW, 30, 40, 210, 120, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HMENU menu = plhMakeMenu(w);
  ASSERT_NE(menu, nullptr);
  std::string text = Describe(menu);
  DestroyMenu(menu);
  // The top level, in order: header, commands, the four submenus, the desktops, the properties.
  std::string top;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    if (text[at] != ' ') top += text.substr(at, text.find('\n', at) - at + 1);
  EXPECT_EQ(top,
            "0|D|Plurana (Props)\n0|S|\n1||  Move To &Bottom\n2||  Always On &Top\n4|G|  &Remove from this Desktop\n"
            "5||  Roll &Up\n7||  &Hide\n0|P|  Transparency\n0|P|  Priority\n0|P|  Terminate\n0|S|\n"
            "0|P|  &Move to Desktop\n0|P|  &Copy to Desktop\n0|S|\n0|P|  &Properties\n");
  EXPECT_EQ(Section(text, "0|P|  &Move to Desktop"),
            "0|P|  &Move to Desktop\n  0|D|Move to...\n  0|S|\n  20|G|  &1. Work\n  21||  &2. Play\n  0|S|\n  40||  &Global\n");
  EXPECT_EQ(Section(text, "0|P|  Transparency"),
            "0|P|  Transparency\n  0|D|Transparency\n  0|S|\n  16|| 75%\n  17|| 50%\n  18|| 25%\n  19|| 0%\n");
  EXPECT_TRUE(Has(text, "  10|C|  &Normal")) << text;
  char line[128];
  snprintf(line, sizeof(line), "    0||  ID:\t%08X", unsigned(UINT_PTR(w)));
  EXPECT_TRUE(Has(text, line)) << text;
  snprintf(line, sizeof(line), "    0||  Process ID:\t%08X", unsigned(GetCurrentProcessId()));
  EXPECT_TRUE(Has(text, line)) << text;
  for (const char* expected : {"      0||  X:\t30", "      0||  Width:\t210", "      0||  Height:\t120",
                               "    0||  Class:\tStatic", "      0||  WS_THICKFRAME", "      0||  WS_CAPTION"})
    EXPECT_TRUE(Has(text, expected)) << expected << "\n" << text;
  DestroyWindow(w);
}

TEST(WindowMenu, StyleBitsByName) {
  struct Case {
    DWORD bits;
    BOOL extended;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, FALSE, {}},
      // WS_CAPTION for either of its bits; the bits of WS_GROUP and WS_TABSTOP under both names.
      {WS_BORDER | WS_GROUP, FALSE, {"  WS_CAPTION", "  WS_BORDER", "  WS_GROUP", "  WS_MINIMIZEBOX"}},
      {WS_POPUP | WS_VISIBLE | WS_TABSTOP | 0x1, FALSE,
       {"  WS_ACTIVECAPTION", "  WS_POPUP", "  WS_VISIBLE", "  WS_TABSTOP", "  WS_MAXIMIZEBOX"}},
      {WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_LAYERED, TRUE,
       {"  WS_EX_TOPMOST", "  WS_EX_TOOLWINDOW", "  WS_EX_APPWINDOW"}},
  };
  for (const Case& c : cases) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 7, "first");
    int next = plhStyleToMenu(c.bits, c.extended, menu, 1);
    std::string expected = "7||first\n";
    for (const auto& name : c.names) expected += "0||" + name + "\n";
    EXPECT_EQ(Describe(menu), expected) << std::hex << c.bits;
    EXPECT_EQ(next, int(1 + c.names.size()));
    DestroyMenu(menu);
  }
}

// What each command does for a window of this process: the z-order and the layered alpha here,
// the desktop and roll requests posted to the main program. A child window's commands act on its
// top-level window, except rolling, which is asked for the clicked window itself (an MDI child).
TEST(WindowMenu, CommandsActOnTheTopLevelWindowOrAskTheMainProgram) {
  MainProgramStandIn main;
  HWND top = CreateWindowExA(0, "STATIC", "Commands", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "BUTTON", "child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, top, nullptr, nullptr, nullptr);
  ASSERT_TRUE(top && child);
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  struct Case {
    int command;
    std::vector<Posted> posted;
  };
  const Case cases[] = {
      {PLH_MENU_REMOVE, {{PL_WM_REMOVE_WINDOW, WPARAM(top), 0}}},
      {PLH_MENU_ROLL_UP, {{PL_WM_EXTERNAL, EXT_ROLL_UP, LPARAM(child)}}},
      {PLH_MENU_ROLL_DOWN, {{PL_WM_EXTERNAL, EXT_ROLL_DOWN, LPARAM(child)}}},
      {PLH_MENU_MOVE_FIRST + 4, {{PL_WM_MOVE_WINDOW, WPARAM(top), 4}}},
      {PLH_MENU_MOVE_FIRST + 5, {}},  // beyond the five desktops: a beep
      {PLH_MENU_COPY_FIRST, {{PL_WM_COPY_WINDOW, WPARAM(top), 0}}},
      {PLH_MENU_COPY_FIRST + 9, {}},
      {PLH_MENU_GLOBAL, {{PL_WM_MOVE_WINDOW, WPARAM(top), PL_GLOBAL_DESKTOP}}},
      {PLH_MENU_TOPMOST, {}},
      {PLH_MENU_NOT_TOPMOST, {}},
      {PLH_MENU_OPACITY_25, {}},
  };
  for (const Case& c : cases) {
    g_received.clear();
    EXPECT_TRUE(plhRunMenuCommand(child, c.command)) << c.command;
    plt::Pump(0);
    ASSERT_EQ(g_received.size(), c.posted.size()) << c.command;
    for (size_t i = 0; i < c.posted.size(); ++i) {
      EXPECT_EQ(g_received[i].message, c.posted[i].message) << c.command;
      EXPECT_EQ(g_received[i].wParam, c.posted[i].wParam) << c.command;
      EXPECT_EQ(g_received[i].lParam, c.posted[i].lParam) << c.command;
    }
    if (c.command == PLH_MENU_TOPMOST) EXPECT_TRUE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
    if (c.command == PLH_MENU_NOT_TOPMOST) EXPECT_FALSE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(top, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 192);
  EXPECT_FALSE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_FALSE(plhRunMenuCommand(child, PLH_MENU_HEADER));
  DestroyWindow(top);
}

// ---- Inside another process ---------------------------------------------------------------------

TEST(WindowMenu, RequestOpensTheMenuInTheWindowsProcessWithTheCurrentDesktops) {
  InAnotherProcess app("MenuTarget");
  HWND w = app.w;
  ASSERT_NE(w, nullptr);
  const char* titles[] = {"Alpha", "Beta", "Gamma", "Delta", "Eps", "Zeta"};
  for (int i = 0; i < 6; ++i) plhSetDesktopTitle(i, titles[i]);

  struct Step {
    int count;
    int retitled;  // desktop whose title changes before the menu opens, -1 none
    const char* title;
    std::vector<std::string> present, absent;
  };
  const Step steps[] = {
      {3, -1, "", {"  22||  &3. Gamma", "  31||  &2. Beta"}, {"  23||  &4. Delta"}},
      {6, 1, "Mail", {"  25||  &6. Zeta", "  21||  &2. Mail", "  31||  &2. Mail"}, {"  21||  &2. Beta"}},
  };
  for (const Step& s : steps) {
    plhSetNumberOfDesktops(s.count);
    if (s.retitled >= 0) plhSetDesktopTitle(s.retitled, s.title);
    // The event is set as the menu opens, while it is still open.
    ResetEvent(app.main.Done());
    PostMessageA(w, plhGetPLMessage(), PL_MSG_WINDOWEXTENSION, 0);
    ASSERT_EQ(WaitForSingleObject(app.main.Done(), 5000), WAIT_OBJECT_0);
    HWND menuWindow = nullptr;
    ASSERT_TRUE(plt::WaitUntil([&] { return (menuWindow = e2e::FindPopupMenu(app.app.Pid())) != nullptr; }));
    std::string text;
    plt::WaitUntil([&] { return !(text = e2e::ReadPopupMenu(menuWindow)).empty(); });
    EXPECT_TRUE(Has(text, "0|D|Plurana (MenuTarget)")) << text;
    for (const auto& line : s.present) EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    for (const auto& line : s.absent) EXPECT_FALSE(Has(text, line)) << line << "\n" << text;
    // A second request while the menu is open does not stack another one.
    PostMessageA(w, plhGetPLMessage(), PL_MSG_WINDOWEXTENSION, 0);
    PostMessageA(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(plt::WaitUntil([&] { return e2e::FindPopupMenu(app.app.Pid()) == nullptr; }));
    // Every request posted before it has been through the hook once a later one is answered.
    ResetEvent(app.main.Done());
    PostMessageA(w, plhGetPLMessage(), PL_REQ_REMOVE_SYSTEM_MENU, 0);
    ASSERT_EQ(WaitForSingleObject(app.main.Done(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(e2e::FindPopupMenu(app.app.Pid()), nullptr);
  }
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(g_received.empty());  // closed without a choice: nothing was asked of the program
}

TEST(WindowMenu, HookedProcessLivesThroughBadMenuCommands) {
  InAnotherProcess app("Steady");
  HWND w = app.w;
  ASSERT_NE(w, nullptr);
  RECT before{};
  GetWindowRect(w, &before);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, app.app.Pid());
  DWORD priority = GetPriorityClass(process);

  std::string report = e2e::RunBadMenuCommands(w);
  EXPECT_EQ(report, "calls=1000") << report;
  // Nothing was posted to the main program: every report would have arrived before this answer.
  EXPECT_NE(plfx::Send(app.control, "ping"), 0);
  plt::Pump(50);
  for (const MSG& m : g_received) ADD_FAILURE() << "posted 0x" << std::hex << m.message << " " << m.wParam << " " << m.lParam;
  EXPECT_TRUE(app.app.Running());
  EXPECT_TRUE(IsWindowVisible(w));
  RECT after{};
  GetWindowRect(w, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_LAYERED), 0);
  EXPECT_EQ(GetPriorityClass(process), priority);
  CloseHandle(process);
}

// ---- The system-menu entry ----------------------------------------------------------------------

TEST(WindowMenu, EntryGoesIntoEveryWindowAndComesOutWithoutTouchingTheProgramsItems) {
  InAnotherProcess app("Plain");
  HWND plain = app.w;
  HWND tool = plfx::TestAppCreate(app.control, "tool name=t title=Tool");
  HWND console = plfx::TestAppCreate(app.control, "console name=c title=Console");
  plt::Process notepadProcess("notepad.exe", false);
  HWND notepad = nullptr;
  plt::WaitUntil([&] { return (notepad = plt::FindTopWindow("Untitled - Notepad", notepadProcess.Pid())) != nullptr; }, 15000);
  ASSERT_TRUE(plain && tool && console && notepad);
  const std::vector<HWND> windows = {plain, tool, notepad};
  std::vector<std::string> original;
  for (HWND w : windows) original.push_back(e2e::ReadSystemMenu(w));
  const std::string entry = "0|S|\n49488||Plurana...\tCtrl+Click\n";
  auto entries = [&](HWND w) {
    std::string text = e2e::ReadSystemMenu(w);
    size_t n = 0;
    for (size_t at = text.find(entry); at != std::string::npos; at = text.find(entry, at + 1)) ++n;
    return n;
  };

  Settings settings;
  CDeskModel model;
  CWindowExtension extension(settings, model);
  for (int round = 0; round < 2; ++round) {  // a second start adds no second entry
    extension.AddRemoveWindowExtension(true);
    for (HWND w : windows) EXPECT_TRUE(plt::WaitUntil([&] { return entries(w) == 1; })) << e2e::ReadSystemMenu(w);
  }
  for (HWND w : windows) EXPECT_NE(GetPropA(w, PL_PROP_SYSMENU), nullptr);
  // A console window is marked but gets no entry.
  EXPECT_TRUE(plt::WaitUntil([&] { return GetPropA(console, PL_PROP_SYSMENU) != nullptr; }));
  EXPECT_EQ(e2e::ReadSystemMenu(console).find("49488"), std::string::npos);

  // Switched off: out of every window, the program's own items as they were.
  extension.EnableWindowExtension(false);
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_EQ(e2e::ReadSystemMenu(windows[i]), original[i]);
    EXPECT_EQ(GetPropA(windows[i], PL_PROP_SYSMENU), nullptr);
  }
  // A right-click on the caption adds it only while the extension is on. (The button goes up too:
  // the default procedure waits for that before it takes the next message.)
  auto rightClickCaption = [&] {
    PostMessageA(plain, WM_NCRBUTTONDOWN, HTCAPTION, 0);
    PostMessageA(plain, WM_RBUTTONUP, 0, 0);
  };
  rightClickCaption();
  // A removal request is carried out after the clicks posted before it.
  EXPECT_TRUE(extension.RemoveSystemMenu(plain));
  EXPECT_EQ(entries(plain), 0u);
  plhEnableWindowExtension(TRUE);
  rightClickCaption();
  EXPECT_TRUE(plt::WaitUntil([&] { return entries(plain) == 1; }));
  extension.AddRemoveWindowExtension(false);
  EXPECT_EQ(e2e::ReadSystemMenu(plain), original[0]);
}
