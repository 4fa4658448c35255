// Wall time of a desktop switch, from the request until every window of the leaving desktop is
// hidden and every window of the entering desktop is shown, for 10, 50 and 200 windows spread over
// four test-application processes. The floor, measured in the same run, is the same windows
// hidden and shown by a bare loop of ShowWindowAsync calls polled until done.
// Prints one line per size: median switch time, median floor time and their ratio.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include "TestApp.h"
#include "TestSupport.h"
#include "plWire.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kRuns = 7;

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

// Polls until the leaving windows are hidden and the entering ones shown; returns false after 60 s.
bool WaitSwitched(const std::vector<HWND>& leaving, const std::vector<HWND>& entering) {
  double start = Now();
  while (!(AllVisible(leaving, false) && AllVisible(entering, true))) {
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

}  // namespace

int main() {
  plt::ResetRegistry();
  plt::SetDword("Settings", "EnableSwitchProgBar", 0);
  if (const char* level = getenv("PL_BENCH_DEBUGLEVEL")) plt::SetDword("Settings", "DebugLevel", DWORD(atoi(level)));
  plt::Process shell;
  if (!FindWindowA("Progman", "Program Manager")) {
    shell.Start("\"" + plt::BinPath("fakeshell.exe") + "\"", false);
    plt::WaitUntil([] { return FindWindowA("Progman", "Program Manager") != nullptr; }, 10000);
  }
  std::unique_ptr<App> apps[kProcesses];
  for (auto& app : apps) {
    app = std::make_unique<App>();
    app->proc.Start("\"" + plt::BinPath(PLTA_EXE) + "\"", false);
    plt::WaitUntil([&] { return (app->control = plfx::TestAppControl(app->proc.Pid())) != nullptr; }, 10000);
  }

  for (int size : {10, 50, 200}) {
    // Half of the windows on desktop 1, half on desktop 2, created while each is current.
    std::vector<HWND> desk[2];
    std::vector<double> switches, floors;
    {
      plt::Plurana pl;
      if (!pl.Started()) {
        std::printf("switch: pl.exe did not start\n");
        return 1;
      }
      HWND main = pl.Window();
      auto request = [&](int desktop) { PostMessageA(main, PL_WM_EXTERNAL, EXT_HOTKEY, desktop); };
      for (int d = 0; d < 2; ++d) {
        if (d == 1) {
          request(2);
          WaitSwitched(desk[0], {});
          plt::Pump(100);
        }
        for (int i = 0; i < size / 2; ++i) {
          char description[128];
          std::snprintf(description, sizeof(description), "window title=Bench%d-%d x=%d y=%d w=200 h=120 show=noactivate", d, i,
                        20 + (i * 7) % 900, 20 + (i * 11) % 700);
          desk[d].push_back(plfx::TestAppCreate(apps[i % kProcesses]->control, description));
        }
      }
      plt::Pump(200);
      for (int run = 0; run < kRuns; ++run) {
        int to = run % 2 == 0 ? 1 : 2;  // desktop 2 is current at the start
        const auto& entering = desk[to - 1];
        const auto& leaving = desk[2 - to];
        double t0 = Now();
        request(to);
        if (!WaitSwitched(leaving, entering)) {
          std::printf("switch: %d windows: timed out\n", size);
          return 1;
        }
        switches.push_back(Now() - t0);
        plt::Pump(50);
      }
    }
    // Floor: the same windows, hidden and shown by a bare loop (pl.exe has exited and shown all).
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
      floors.push_back(Now() - t0);
      plt::Pump(50);
    }
    double s = Median(switches), f = Median(floors);
    std::printf("switch %3d windows: median %.1f ms, floor %.1f ms, ratio %.2f\n", size, s, f, f > 0 ? s / f : 0);
    std::fflush(stdout);
    for (auto* list : {&desk[0], &desk[1]})
      for (HWND w : *list) PostMessageA(w, WM_CLOSE, 0, 0);
    plt::Pump(300);
  }
  return 0;
}
