// Wall time of a desktop switch, from the request until every window of the leaving desktop is
// hidden and every window of the entering desktop is shown, for 10, 50 and 200 windows spread over
// four test-application processes. The floor, measured in the same run, is the same windows
// hidden and shown by a bare loop of ShowWindowAsync calls polled until done.
// Prints one line per size: median switch time, median floor time and their ratio.
// A last line does the same for 50 windows with 50 desktop icons (half of them on each desktop),
// timed until the switch has ended (icon layout saved and restored), with the icons off for
// comparison, against the same floor.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "FakeShell.h"
#include "TestApp.h"
#include "TestSupport.h"
#include "plWire.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kRuns = 7;
constexpr int kIcons = 50;

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

bool AllVisible(const std::vector<HWND>& ws, bool visible) {
  for (HWND w : ws)
    if (bool(IsWindowVisible(w)) != visible) return false;
  return true;
}

bool SwitchEnded(int desktop) {
  DWORD current = 99;
  return plt::GetDword("Settings", "CurrentDesktop", &current) && current == DWORD(desktop - 1);
}

// Polls until the leaving windows are hidden and the entering ones shown (and, with endOf, until
// pl.exe has recorded that desktop as current); returns false after 60 s.
bool WaitSwitched(const std::vector<HWND>& leaving, const std::vector<HWND>& entering, int endOf = 0) {
  double start = Now();
  while (!(AllVisible(leaving, false) && AllVisible(entering, true) && (!endOf || SwitchEnded(endOf)))) {
    if (Now() - start > 60000) return false;
    Sleep(0);
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct App {
  plt::Process proc;
  HWND control = nullptr;
};

using Apps = std::unique_ptr<App>[kProcesses];
using Desks = std::vector<HWND>[2];

void Request(HWND main, int desktop) { PostMessageA(main, PL_WM_EXTERNAL, EXT_HOTKEY, desktop); }

// Half of the windows on desktop 1, half on desktop 2, created while each is current; desktop 2
// is current at the end.
void CreateWindows(Apps& apps, HWND main, int size, Desks& desk) {
  for (int d = 0; d < 2; ++d) {
    if (d == 1) {
      Request(main, 2);
      WaitSwitched(desk[0], {}, 2);
      plt::Pump(100);
    }
    for (int i = 0; i < size / 2; ++i) {
      char description[128];
      std::snprintf(description, sizeof(description), "window title=Bench%d-%d x=%d y=%d w=200 h=120 show=noactivate",
                    d, i, 20 + (i * 7) % 900, 20 + (i * 11) % 700);
      desk[d].push_back(plfx::TestAppCreate(apps[i % kProcesses]->control, description));
    }
  }
  plt::Pump(200);
}

// Median of kRuns switches between the two desktops; -1 when one timed out.
double MeasureSwitches(HWND main, const Desks& desk, bool untilEnd) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    int to = run % 2 == 0 ? 1 : 2;  // desktop 2 is current at the start
    double t0 = Now();
    Request(main, to);
    if (!WaitSwitched(desk[2 - to], desk[to - 1], untilEnd ? to : 0)) return -1;
    times.push_back(Now() - t0);
    plt::Pump(50);
  }
  return Median(times);
}

// The same windows hidden and shown by a bare loop (pl.exe has exited and shown all).
double MeasureFloor(const Desks& desk) {
  std::vector<double> times;
  plt::Pump(200);
  for (HWND w : desk[1]) ShowWindowAsync(w, SW_HIDE);
  WaitSwitched(desk[1], desk[0]);
  for (int run = 0; run < kRuns; ++run) {
    int to = run % 2 == 0 ? 2 : 1;
    const auto& entering = desk[to - 1];
    const auto& leaving = desk[2 - to];
    double t0 = Now();
    for (HWND w : leaving) ShowWindowAsync(w, SW_HIDE);
    for (HWND w : entering) ShowWindowAsync(w, SW_SHOW);
    WaitSwitched(leaving, entering);
    times.push_back(Now() - t0);
    plt::Pump(50);
  }
  return Median(times);
}

void CloseWindows(Desks& desk) {
  for (auto& list : desk) {
    for (HWND w : list) PostMessageA(w, WM_CLOSE, 0, 0);
    list.clear();
  }
  plt::Pump(300);
}

void ResetSettings(bool icons) {
  plt::ResetRegistry();
  plt::SetDword("Settings", "EnableSwitchProgBar", 0);
  plt::SetDword("Settings", "EnableDesktopIcons", icons ? 1 : 0);
  if (const char* level = getenv("PL_BENCH_DEBUGLEVEL")) plt::SetDword("Settings", "DebugLevel", DWORD(atoi(level)));
}

// A fake shell with kIcons items on a grid; the old shell (if any) is closed first.
void StartIconShell(plt::Process& shell) {
  if (HWND progman = plfx::FakeShellProgman()) {
    PostMessageA(progman, WM_CLOSE, 0, 0);
    plt::WaitUntil([] { return plfx::FakeShellProgman() == nullptr; }, 10000);
  }
  std::string items;
  for (int i = 0; i < kIcons; ++i)
    items += (i ? "," : "") + std::string("Icon") + std::to_string(i) + "@" + std::to_string(20 + i % 10 * 90) + ":" +
             std::to_string(20 + i / 10 * 90);
  shell.Start("\"" + plt::BinPath(PLFS_EXE) + "\" --items \"" + items + "\"", false);
  plt::WaitUntil([] { return plfx::FakeShellItems().size() == size_t(kIcons); }, 10000);
}

// The second half of the icons moves to desktop 2 the way the context-menu handler asks for it.
bool MoveHalfOfTheIcons(HWND main) {
  for (int i = kIcons / 2; i < kIcons; ++i)
    SetPropA(main, ("Icon" + std::to_string(i)).c_str(), HANDLE(UINT_PTR(PL_ICON_NAME_PROP_BASE + i - kIcons / 2)));
  SetPropA(main, PL_PROP_PLC_NUMBER_OF_ICONS, HANDLE(UINT_PTR(kIcons - kIcons / 2)));
  PostMessageA(main, PL_WM_EXTERNAL, EXT_MOVE_ICON, 1);
  return plt::WaitUntil([] { return plfx::FakeShellItem("Icon" + std::to_string(kIcons - 1)).x == 4096; }, 20000);
}

}  // namespace

int main() {
  ResetSettings(true);
  plt::Process shell;
  if (!plfx::FakeShellProgman()) {
    shell.Start("\"" + plt::BinPath(PLFS_EXE) + "\"", false);
    plt::WaitUntil([] { return plfx::FakeShellProgman() != nullptr; }, 10000);
  }
  Apps apps;
  for (auto& app : apps) {
    app = std::make_unique<App>();
    app->proc.Start("\"" + plt::BinPath(PLTA_EXE) + "\"", false);
    plt::WaitUntil([&] { return (app->control = plfx::TestAppControl(app->proc.Pid())) != nullptr; }, 10000);
  }

  for (int size : {10, 50, 200}) {
    Desks desk;
    double s = -1;
    {
      plt::Plurana pl;
      if (!pl.Started()) {
        std::printf("switch: pl.exe did not start\n");
        return 1;
      }
      CreateWindows(apps, pl.Window(), size, desk);
      s = MeasureSwitches(pl.Window(), desk, false);
    }
    if (s < 0) {
      std::printf("switch: %d windows: timed out\n", size);
      return 1;
    }
    double f = MeasureFloor(desk);
    std::printf("switch %3d windows: median %.1f ms, floor %.1f ms, ratio %.2f\n", size, s, f, f > 0 ? s / f : 0);
    std::fflush(stdout);
    CloseWindows(desk);
  }

  StartIconShell(shell);
  double withIcons = -1, without = -1, floor = 0;
  for (bool icons : {true, false}) {
    ResetSettings(icons);
    Desks desk;
    {
      plt::Plurana pl;
      if (!pl.Started() || (icons && !MoveHalfOfTheIcons(pl.Window()))) {
        std::printf("switch: pl.exe did not start or did not move the icons\n");
        return 1;
      }
      CreateWindows(apps, pl.Window(), 50, desk);
      (icons ? withIcons : without) = MeasureSwitches(pl.Window(), desk, true);
    }
    if (!icons) floor = MeasureFloor(desk);
    CloseWindows(desk);
  }
  if (withIcons < 0 || without < 0) {
    std::printf("switch: 50 windows with icons: timed out\n");
    return 1;
  }
  std::printf("switch  50 windows + %d icons: median %.1f ms (icons off %.1f ms), floor %.1f ms, ratio %.2f\n", kIcons,
              withIcons, without, floor, floor > 0 ? withIcons / floor : 0);
  return 0;
}
