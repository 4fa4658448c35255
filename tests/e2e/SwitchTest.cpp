// Switching desktops with windows of other processes: the test application and Wine's notepad.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "E2e.h"
#include "plWire.h"

namespace {

using e2e::RecoveryCount;
using e2e::Visible;

struct ProcessQuery {
  DWORD pid;
  HWND found;
};

// EnumWindows callback: returning FALSE stops the enumeration at the first visible, unowned
// top-level window of q->pid; TRUE goes on to the next window.
BOOL CALLBACK MatchProcess(HWND w, LPARAM p) {
  auto* q = reinterpret_cast<ProcessQuery*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == q->pid && IsWindowVisible(w) && !GetWindow(w, GW_OWNER)) {
    q->found = w;
    return FALSE;
  }
  return TRUE;
}

// The visible unowned top-level window of a process.
HWND MainWindowOf(DWORD pid) {
  // found stays null when no window of the process matches.
  ProcessQuery q{pid, nullptr};
  EnumWindows(&MatchProcess, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// The paths match the files the echo commands in ScriptsRunAroundTheSwitchInOrder write, so
// ScriptFile(3) is "c:\script3.txt".
std::string ScriptFile(int i) { return "c:\\script" + std::to_string(i) + ".txt"; }

class Switching : public e2e::Session {
 protected:
  Switching() : Session("c:\\plurana-switch.log") {}
};

// Desktop 1 holds windows of two test applications and notepad; the test checks that each switch
// hides the windows of the desktop it leaves and shows those of the desktop it enters, and that
// places and stacking order come back as the user left them.
TEST_F(Switching, HidesLeavingAndShowsEnteringDesktopWithPlacesAndOrder) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app1, app2;
  HWND a = app1.Create("window name=a title=A x=50 y=60 w=300 h=200");
  HWND b = app1.Create("window name=b title=B x=120 y=140 w=260 h=180");
  HWND c = app2.Create("window name=c title=C x=400 y=300 w=240 h=160");
  plt::Process notepad("notepad.exe");
  HWND np = nullptr;
  // The lambda stores notepad's main window in np on each try, so np is set once the wait
  // succeeds; notepad may take up to ten seconds to show it.
  ASSERT_TRUE(plt::WaitUntil([&] { return (np = MainWindowOf(notepad.Pid())) != nullptr; }, 10000));
  ASSERT_TRUE(a && b && c);

  // The user rearranges desktop 1: b moved and resized, a raised above b.
  MoveWindow(b, 200, 220, 333, 222, TRUE);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The places are read only once the moves have taken effect, so rb and ra hold the state the
  // desktop is left in.
  ASSERT_TRUE(plt::WaitUntil([&] { return e2e::Above(a, b) && e2e::Rect(b).left == 200; }));
  RECT rb = e2e::Rect(b), ra = e2e::Rect(a);

  ASSERT_TRUE(e2e::SwitchTo(2));
  for (HWND w : {a, b, c, np}) EXPECT_FALSE(Visible(w)) << "desktop 1's windows are hidden";
  // After the switch to desktop 2 the property is expected to read 1, so it holds a number counted
  // from zero.
  EXPECT_EQ(UINT_PTR(GetPropA(pl.Window(), PL_PROP_CURRENT_DESKTOP)), 1u);

  // d is made while desktop 2 is current, so it belongs to desktop 2 and must vanish on the way
  // back to desktop 1.
  HWND d = app2.Create("window name=d title=D x=500 y=100 w=200 h=150");
  ASSERT_TRUE(plt::WaitUntil([&] { return Visible(d); }));

  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_FALSE(Visible(d)) << "desktop 2's window is hidden";
  for (HWND w : {a, b, c, np}) EXPECT_TRUE(Visible(w)) << "desktop 1's windows are shown";
  RECT nb = e2e::Rect(b), na = e2e::Rect(a);
  EXPECT_TRUE(EqualRect(&nb, &rb)) << "moved and resized window comes back where it was";
  EXPECT_TRUE(EqualRect(&na, &ra));
  // The stacking order is polled rather than read at once, because windows of other processes may
  // be restacked after the switch returns.
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Above(a, b); })) << "z-order of the desktop as it was left";

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Visible(d));
  for (HWND w : {a, b, c, np}) EXPECT_FALSE(Visible(w));
  // One record for each of a, b, c and notepad's window, the four windows hidden when desktop 1
  // was left.
  EXPECT_EQ(RecoveryCount(0), 4u) << "desktop 1's hidden windows have recovery records";
}

using plt::StackOf;

// `count` windows titled prefix0, prefix1, ..., cascaded, made by the applications in turn, so
// that each one's neighbour in the stack belongs to another process; fewer when one failed.
std::vector<HWND> Interleaved(e2e::TestApp* apps, int processes, int count, const std::string& prefix) {
  std::vector<HWND> ws;
  for (int i = 0; i < count; ++i) {
    // Window i goes to application i % processes and is cascaded 30 pixels right and 20 down per
    // step: with i = 2 it is titled prefix2 at x=100, y=80. show=noactivate keeps focus where it
    // is.
    HWND w = apps[i % processes].Create("window title=" + prefix + std::to_string(i) + " x=" +
                                        std::to_string(40 + 30 * i) + " y=" + std::to_string(40 + 20 * i) +
                                        " w=300 h=200 show=noactivate");
    // The first failure ends the loop, so the vector holds the windows made before it, in order.
    if (!w) break;
    ws.push_back(w);
  }
  return ws;
}

std::string Titles(const std::vector<HWND>& ws) {
  std::string text;
  for (HWND w : ws) {
    // Titles longer than 31 characters are cut short; the window titles here are short.
    char title[32] = "";
    GetWindowTextA(w, title, sizeof(title));
    text += std::string(title) + " ";
  }
  return text;
}

TEST_F(Switching, ZOrderOfWindowsOfSeveralProcessesComesBackExactly) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // Windows of three processes, interleaved in the z-order, then restacked by the user: every
  // neighbour in the stack belongs to another process than the one above it.
  e2e::TestApp apps[3];
  // The windows come up without activation, each above the ones before it, so the stack starts as
  // ws[8] on top down to ws[0].
  const std::vector<HWND> ws = Interleaved(apps, 3, 9, "Z");
  ASSERT_EQ(ws.size(), 9u);
  // Raising 4, 0, 7, 2 and 8 to the top in this order leaves 8, 2, 7, 0, 4 above the untouched 6,
  // 5, 3, 1, which is the expected list below.
  for (int i : {4, 0, 7, 2, 8}) SetWindowPos(ws[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const std::vector<HWND> expected = {ws[8], ws[2], ws[7], ws[0], ws[4], ws[6], ws[5], ws[3], ws[1]};
  ASSERT_TRUE(plt::WaitUntil([&] { return StackOf(ws) == expected; }));

  // In the second round one process answers only after the others have shown their windows, so
  // its windows come up late and out of turn and have to be put back into their places.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(e2e::SwitchTo(2));
    for (HWND w : ws) EXPECT_FALSE(Visible(w));
    if (round == 1) {
      // apps[1] made ws[1], ws[4] and ws[7]; it does not answer for 1500 ms, so these come up
      // after the others.
      ASSERT_TRUE(apps[1].Command("hang 1500"));
    }
    ASSERT_TRUE(e2e::SwitchTo(1));
    for (HWND w : ws) EXPECT_TRUE(Visible(w));
    // The 3000 ms allowed outlasts the 1500 ms hang, so the late windows must be put back into
    // their places.
    EXPECT_TRUE(plt::WaitUntil([&] { return StackOf(ws) == expected; }, 3000))
        << "round " << round << ": the stack as the desktop was left; now " << Titles(StackOf(ws));
  }
}

// The windows of an entered desktop come up above every other window, also above one that rose
// above everything between two switches (here a window made global on the other desktop).
TEST_F(Switching, EnteredWindowsComeUpAboveAWindowRaisedInTheMeantime) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp apps[2];
  const std::vector<HWND> ws = Interleaved(apps, 2, 4, "R");
  ASSERT_EQ(ws.size(), 4u);
  // A round trip first, so that the switch back below starts from a settled stack.
  ASSERT_TRUE(e2e::SwitchTo(2));
  ASSERT_TRUE(e2e::SwitchTo(1));
  ASSERT_TRUE(e2e::SwitchTo(2));
  e2e::TestApp other;
  HWND g = other.Create("window title=Raised x=100 y=100 w=400 h=300");
  ASSERT_TRUE(g);
  DWORD_PTR reply = 1;
  // reply starts at 1 and the call must be answered within 5000 ms; moving g to PL_GLOBAL_DESKTOP
  // keeps it shown on every desktop.
  ASSERT_TRUE(SendMessageTimeoutA(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(g), PL_GLOBAL_DESKTOP, SMTO_NORMAL, 5000,
                                  &reply));
  SetWindowPos(g, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The two-window stack has g first once g is above ws[0].
  ASSERT_TRUE(plt::WaitUntil([&] { return StackOf({g, ws[0]}).front() == g; }));

  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(Visible(g)) << "the global window stays";
  for (HWND w : ws) {
    EXPECT_TRUE(Visible(w));
    EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Above(w, g); }, 3000)) << Titles({w}) << "stands below the raised window";
  }
}

TEST_F(Switching, CopiedWindowNeverBlinksAndSwitchingToCurrentChangesNothing) {
  auto logged = StartLogged();
  plt::Plurana& pl = *logged;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND both = app.Create("window name=both title=Both");
  HWND only = app.Create("window name=only title=Only");
  ASSERT_TRUE(both && only);
  SetPropA(both, PL_PROP_DESKTOP_MAP, HANDLE(UINT_PTR(0x3)));  // on desktops 1 and 2

  // Desktop 1 is already current, so this request must change nothing and write no CurrentDesktop
  // value.
  e2e::RequestSwitch(1);
  ASSERT_TRUE(Settle(pl.Window()));
  EXPECT_TRUE(Visible(only)) << "switching to the current desktop changes nothing";
  EXPECT_FALSE(plt::ValueExists("Settings", "CurrentDesktop"));

  bool blinked = false;
  // A second pl.exe started with argument 2 asks the running one to switch to desktop 2.
  plt::Process second("\"" + plt::BinPath("pl.exe") + "\" 2", false);  // watched while it switches
  // Each poll latches into blinked if "both" is hidden even once. current starts at 99, so a
  // failed read never counts as 1. The stored value 1 stands for desktop 2, counted from zero, and
  // ends the wait.
  plt::WaitUntil([&] {
    blinked |= !IsWindowVisible(both);
    DWORD current = 99;
    return plt::GetDword("Settings", "CurrentDesktop", &current) && current == 1;
  }, 20000);
  EXPECT_FALSE(blinked) << "a window on both desktops stays visible";
  EXPECT_FALSE(Visible(only));
  EXPECT_TRUE(Visible(both));
}

TEST_F(Switching, SelfHidingAndHungWindowsDoNotBlockTheSwitch) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app, hung;
  HWND self = app.Create("window name=s title=SelfHiding hideafter=30");
  HWND stuck = hung.Create("window name=h title=Hung");
  ASSERT_TRUE(self && stuck);
  // The hung application stops answering for 15 seconds, longer than pl.exe waits before asking
  // the user.
  ASSERT_TRUE(hung.Command("hang 15000"));

  e2e::RequestSwitch(2);
  ASSERT_TRUE(plt::AnswerBox("Plurana - Failed to hide windows", "&No", 15000))
      << "the user is asked about the window that does not hide";
  ASSERT_TRUE(e2e::WaitCurrent(2));
  EXPECT_FALSE(Visible(self));
  EXPECT_TRUE(IsWindowVisible(stuck)) << "No leaves the hung window where it is";
  DWORD recorded = 0;
  // Recovery entries are named Window00, Window01, ... (k = 3 gives "Window03"); the hung window
  // may be any one of them.
  for (DWORD k = 0; k < RecoveryCount(0); ++k) {
    DWORD h = 0;
    char name[16];
    wsprintfA(name, "Window%02lu", k);
    if (plt::GetDword("Settings\\Desktop1\\Recovery", name, &h) && HWND(UINT_PTR(h)) == stuck) recorded = 1;
  }
  EXPECT_EQ(recorded, 1u) << "the hung window stays recorded on the desktop it was on";
  hung.Proc().Kill();
}

TEST_F(Switching, WindowsThatCannotBeShownEndInTheStartupSlot) {
  // The timeout is stored before pl.exe starts, so this run of it uses it.
  plt::SetDword("Settings", "WindowTimeout", 1);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp hung;
  HWND w = hung.Create("window name=h title=WillHang");
  ASSERT_TRUE(w);
  ASSERT_TRUE(e2e::SwitchTo(2));
  ASSERT_FALSE(Visible(w));
  // The window hid while its application still answered; the hang makes showing it fail on the way
  // back.
  ASSERT_TRUE(hung.Command("hang 20000"));

  e2e::RequestSwitch(1);
  ASSERT_TRUE(plt::AnswerBox("Plurana - Failed to show windows", "&No", 15000));
  ASSERT_TRUE(e2e::WaitCurrent(1));
  EXPECT_EQ(RecoveryCount(PL_STARTUP_SLOT), 1u);
  DWORD recorded = 0;
  // The test expects exactly one startup-slot record, the entry Window00 under Desktop11, holding
  // the hung window.
  plt::GetDword("Settings\\Desktop11\\Recovery", "Window00", &recorded);
  EXPECT_EQ(HWND(UINT_PTR(recorded)), w);
  hung.Proc().Kill();
}

TEST_F(Switching, ScriptsRunAroundTheSwitchInOrder) {
  plt::SetDword("Settings", "DebugLevel", 5);
  // Each row is key, value name and command line; the rows are in the order the scripts must
  // start, and the next-to-last cannot start at all.
  const char* scripts[][3] = {
      {"Desktop10", "ExittingScript", "cmd /c echo g-exitting>c:\\script1.txt"},
      {"Desktop1", "ExittingScript", "cmd /c echo d1-exitting>c:\\script2.txt"},
      {"Desktop10", "ExitScript", "cmd /c echo g-exit>c:\\script3.txt"},
      {"Desktop1", "ExitScript", "cmd /c echo d1-exit>c:\\script4.txt"},
      {"Desktop10", "EnteringScript", "cmd /c echo g-entering>c:\\script5.txt"},
      {"Desktop2", "EnteringScript", "no-such-program-anywhere.exe"},
      {"Desktop10", "EnterScript", "cmd /c echo g-enter>c:\\script6.txt"},
      {"Desktop2", "EnterScript", "cmd /c echo d2-enter>c:\\script7.txt"},
  };
  for (auto& s : scripts) plt::SetString(("Settings\\" + std::string(s[0])).c_str(), s[1], s[2]);
  // Old files are removed first, so only files written by this run satisfy the wait below.
  for (int i = 1; i <= 7; ++i) DeleteFileA(ScriptFile(i).c_str());
  // The callback answers the message box that comes up because debug logging is on.
  plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(e2e::SwitchTo(2));
  // Only seven files are expected: every command but the one that cannot start writes one.
  EXPECT_TRUE(plt::WaitUntil([] {
    for (int i = 1; i <= 7; ++i)
      if (GetFileAttributesA(ScriptFile(i).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    return true;
  }, 15000))
      << "every script that can start runs";

  std::vector<std::string> started;
  bool failedLogged = false;
  for (const auto& line : plt::ReadLines("c:\\plurana-switch.log")) {
    auto at = line.find("CPLMain::ExecuteScript: Starting ");
    // 33 is the length of "CPLMain::ExecuteScript: Starting ", so the rest of the line is the
    // command that was started.
    if (at != std::string::npos) started.push_back(line.substr(at + 33));
    failedLogged |= line.find("CPLMain::ExecuteScript: Failed to CreateProcess no-such-program-anywhere.exe") !=
                    std::string::npos;
  }
  std::vector<std::string> expected;
  for (auto& s : scripts) expected.push_back(s[2]);
  EXPECT_EQ(started, expected) << "slot 9 first, then the desktop; Exitting, Exit, Entering, Enter";
  EXPECT_TRUE(failedLogged) << "a script that cannot start is logged";
}

TEST_F(Switching, DesktopStyleHidesTheTaskbarAndWidensTheWorkArea) {
  plt::SetDword("Settings\\Desktop2", "Style", 1);  // desktop window shown, taskbar hidden
  plt::SetDword("Settings", "DebugLevel", 5);
  plt::Plurana pl("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  ASSERT_TRUE(pl.Started());
  HWND bar = FindWindowA("Shell_TrayWnd", nullptr);
  ASSERT_TRUE(bar);
  ASSERT_TRUE(IsWindowVisible(bar));
  // A taskbar 30 pixels high along the bottom edge.
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  RECT original = e2e::Rect(bar);
  // The taskbar is made exactly 30 pixels high along the bottom, so the expected work areas can be
  // worked out below.
  SetWindowPos(bar, nullptr, 0, cy - 30, cx, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  struct Restore {
    HWND bar;
    RECT r;
    // Puts the taskbar back at scope exit, also when an ASSERT ends the test early.
    ~Restore() {
      SetWindowPos(bar, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } restore{bar, original};
  // Wine keeps the work area per process, so the one pl.exe sets is read from its log.
  auto workAreaSet = [](bool show) {
    // Only the last matching log line counts, so an earlier call with the same argument is
    // ignored.
    std::string last, key = std::string("CPLMain::ShowTaskBar(") + (show ? "1" : "0") + "): ";
    for (const auto& line : plt::ReadLines("c:\\plurana-switch.log"))
      if (line.find(key) != std::string::npos) last = line.substr(line.find("work area ") + 10);
    return last;
  };

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(bar); }));
  // On a 1024×768 screen the expected text is "0,0,1024,768".
  EXPECT_EQ(workAreaSet(false), "0,0," + std::to_string(cx) + "," + std::to_string(cy)) << "the whole screen";

  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return IsWindowVisible(bar) != FALSE; }));
  // On a 1024×768 screen cy - 30 + 2 gives "0,0,1024,740".
  EXPECT_EQ(workAreaSet(true), "0,0," + std::to_string(cx) + "," + std::to_string(cy - 30 + 2))
      << "the taskbar's strip is left out again";
}

TEST_F(Switching, BrowserAndShellWarningsAskOnceAndApplyTheAnswer) {
  struct Showing {
    // Turns on the switch warnings for this test only; the destructor turns them off again at
    // scope exit.
    Showing() { plt::Plurana::showSwitchWarnings = true; }
    ~Showing() { plt::Plurana::showSwitchWarnings = false; }
  } showing;
  HKEY ie = nullptr, advanced = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &ie, nullptr);
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0,
                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &advanced, nullptr);
  // With both values absent pl.exe asks both questions on the first switch.
  RegDeleteValueA(ie, "AllowWindowReuse");
  RegDeleteValueA(advanced, "SeparateProcess");
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());

  e2e::RequestSwitch(2);
  HWND box = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (box = plt::FindTopWindow("Plurana - Internet Explorer Window Reuse")); }));
  // "Do not show this message again", then "Yes".
  ASSERT_TRUE(plt::ClickButton(box, "Do not show this message again"));
  // Lets the click on the check box take effect before Yes closes the box.
  plt::Pump(100);
  ASSERT_TRUE(plt::ClickButton(box, "Yes"));
  ASSERT_TRUE(plt::AnswerBox("Plurana - Explorer Launch in Separate Process", "No"));
  ASSERT_TRUE(e2e::WaitCurrent(2));
  DWORD value = 1, size = sizeof(value);
  EXPECT_EQ(RegQueryValueExA(ie, "AllowWindowReuse", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), 0);
  EXPECT_EQ(value, 0u) << "Yes turns window reuse off";
  // The value is still absent: the call fails, so it returns nonzero.
  EXPECT_NE(RegQueryValueExA(advanced, "SeparateProcess", nullptr, nullptr, nullptr, nullptr), 0) << "No changes nothing";
  DWORD flag = 1;
  // flag starts at 1, so it reads 0 only if the stored setting holds 0.
  EXPECT_TRUE(plt::GetDword("Settings\\Warnings", "ShowIEReuseWarning", &flag));
  EXPECT_EQ(flag, 0u);

  // The second switch asks only the question that was not silenced.
  e2e::RequestSwitch(1);
  ASSERT_TRUE(plt::AnswerBox("Plurana - Explorer Launch in Separate Process", "Yes"));
  ASSERT_TRUE(e2e::WaitCurrent(1));
  EXPECT_EQ(plt::FindTopWindow("Plurana - Internet Explorer Window Reuse"), nullptr);
  size = sizeof(value);
  EXPECT_EQ(RegQueryValueExA(advanced, "SeparateProcess", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), 0);
  EXPECT_EQ(value, 1u);
  RegDeleteValueA(ie, "AllowWindowReuse");
  RegDeleteValueA(advanced, "SeparateProcess");
  RegCloseKey(ie);
  RegCloseKey(advanced);
}

TEST_F(Switching, ModalDialogOnAnotherDesktopFollowsItsDisabledOwner) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND owner = app.Create("window name=owner title=Owner");
  ASSERT_TRUE(owner);
  ASSERT_TRUE(e2e::SwitchTo(2));
  ASSERT_FALSE(Visible(owner));
  // The application opens a modal dialog for its hidden owner while desktop 2 is current.
  char description[96];
  // The dialog's owner is handed to the test application as a hexadecimal handle.
  wsprintfA(description, "modal title=Question owner=0x%lx", static_cast<unsigned long>(UINT_PTR(owner)));
  HWND dialog = app.Create(description);
  ASSERT_TRUE(dialog);
  // A modal dialog disables its owner, so the wait also confirms the dialog is really modal.
  ASSERT_TRUE(plt::WaitUntil([&] { return Visible(dialog) && !IsWindowEnabled(owner); }));

  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(Visible(owner));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(dialog); })) << "the dialog is pulled onto its owner's desktop";
  // Pulled over by the switch or rerouted by the hooks while its owner was hidden: either way it
  // belongs to desktop 1 now.
  DWORD_PTR onDesktop1 = 0;
  // onDesktop1 stays 0 unless pl.exe answers within 5000 ms.
  SendMessageTimeoutA(pl.Window(), PL_WM_IS_WINDOW_PRESENT, WPARAM(dialog), 0, SMTO_NORMAL, 5000, &onDesktop1);
  EXPECT_EQ(onDesktop1, 1u);
}

}  // namespace
