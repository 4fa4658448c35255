// Message throughput of another process with the system-wide hooks installed. A target process
// (this program started with --target) runs a window that counts one posted message; measured are
// a burst of posted messages through its message loop and SendMessage round trips to its window
// from this process, without hooks, with the pass-through hooks (the floor any hook pays) and with
// plHooks.dll's three hooks, idle and during a switch (plhSetSwitching(1)).
// Prints one line per figure: median microseconds per message over several runs and the ratios to
// the no-hook and pass-through floors measured in the same run.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "plHooks.h"
#include "plPassThroughHooks.h"

namespace {

constexpr UINT kCounted = WM_USER + 5;  // counted by the target; watched by no hook
constexpr UINT kQuery = WM_USER + 6;    // answers the count
constexpr UINT kArm = WM_USER + 7;      // wParam: the count at which the target sets kDoneEvent
constexpr const char* kDoneEvent = "PlHookBench-Done";
constexpr int kPosted = 1000;
constexpr int kSent = 500;
constexpr int kRuns = 15;
constexpr const char* kTitle = "plHooks benchmark target";

LONG g_count = 0;
LONG g_armedAt = -1;
HANDLE g_done = nullptr;

LRESULT CALLBACK TargetProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kCounted) {
    if (++g_count == g_armedAt) SetEvent(g_done);
    return g_count;
  }
  if (msg == kQuery) return g_count;
  if (msg == kArm) {
    g_armedAt = LONG(wp);
    return 0;
  }
  if (msg == WM_CLOSE) PostQuitMessage(0);
  return DefWindowProcA(w, msg, wp, lp);
}

int RunTarget() {
  g_done = OpenEventA(EVENT_MODIFY_STATE, FALSE, kDoneEvent);
  WNDCLASSA wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PlHookBenchTarget";
  RegisterClassA(&wc);
  CreateWindowExA(0, wc.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                  nullptr, wc.hInstance, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) * 1e6 / double(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

LRESULT Count(HWND target) {
  DWORD_PTR n = 0;
  SendMessageTimeoutA(target, kQuery, 0, 0, SMTO_NORMAL, 10000, &n);
  return LRESULT(n);
}

HANDLE g_doneEvent = nullptr;

// Microseconds per posted message, from the first post until the target has handled them all.
double PostedBurst(HWND target) {
  LRESULT start = Count(target);
  ResetEvent(g_doneEvent);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(target, kArm, WPARAM(start + kPosted), 0, SMTO_NORMAL, 10000, &ignored);
  double t0 = Now();
  for (int i = 0; i < kPosted; ++i) PostMessageA(target, kCounted, 0, 0);
  if (WaitForSingleObject(g_doneEvent, 60000) != WAIT_OBJECT_0) return 0;
  return (Now() - t0) / kPosted;
}

// Microseconds per SendMessage round trip.
double SentRoundTrips(HWND target) {
  double t0 = Now();
  for (int i = 0; i < kSent; ++i) SendMessageA(target, kCounted, 0, 0);
  return (Now() - t0) / kSent;
}

enum Condition { None, PassThrough, Idle, Switching, kConditions };
const char* const kNames[kConditions] = {"no hooks", "pass-through hooks", "plHooks idle", "plHooks switching"};

void Enter(Condition c) {
  switch (c) {
    case None: break;
    case PassThrough: plptInstall(); break;
    case Idle: plhSetSwitching(FALSE); plhHook(); break;
    case Switching: plhSetSwitching(TRUE); plhHook(); break;
    default: break;
  }
}

void Leave(Condition c) {
  if (c == PassThrough) plptUninstall();
  if (c == Idle || c == Switching) {
    plhUnHook();
    plhSetSwitching(FALSE);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && !strcmp(argv[1], "--target")) return RunTarget();

  // This process plays the main program; the notifications go to a window of its own.
  plhInit();
  HWND notify = CreateWindowExA(0, "STATIC", "notify", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  plhSetNotifyWindow(notify);

  g_doneEvent = CreateEventA(nullptr, TRUE, FALSE, kDoneEvent);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string command = std::string("\"") + self + "\" --target";
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("hooks: cannot start the target\n");
    return 1;
  }
  HWND target = nullptr;
  for (int i = 0; i < 500 && !target; ++i, Sleep(20)) target = FindWindowA("PlHookBenchTarget", kTitle);
  if (!target) {
    std::printf("hooks: the target has no window\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }

  std::vector<double> posted[kConditions], sent[kConditions];
  for (int run = 0; run < kRuns; ++run) {
    for (int c = 0; c < kConditions; ++c) {
      Enter(Condition(c));
      PostedBurst(target);  // the hooks are mapped into the target and warm
      posted[c].push_back(PostedBurst(target));
      sent[c].push_back(SentRoundTrips(target));
      Leave(Condition(c));
    }
  }
  PostMessageA(target, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  DestroyWindow(notify);

  struct Figure {
    const char* what;
    std::vector<double>* values;
  } figures[] = {{"posted", posted}, {"sent", sent}};
  for (const Figure& f : figures) {
    double none = Median(f.values[None]), floor = Median(f.values[PassThrough]);
    for (int c = 0; c < kConditions; ++c) {
      double m = Median(f.values[c]);
      std::printf("hooks %-6s %-19s median %7.2f us/msg, x%.2f of no hooks, x%.2f of pass-through\n", f.what,
                  kNames[c], m, none > 0 ? m / none : 0, floor > 0 ? m / floor : 0);
    }
  }
  return 0;
}
