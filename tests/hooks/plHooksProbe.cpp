// A second process on plHooks.dll for the tests: runs its arguments as commands in order and
// prints what it reads, one "key value" line each.
//   set-current N | set-title I TEXT | set-block-last V | dump | is-plurana-window HWND(hex)
//   sleep MS (stays alive as a child process of the test)
//   window TITLE   shows a window that counts the messages its procedure receives, until it is
//                  closed; WM_APP with wParam = a message number answers that message's count
//   feed-bad       calls each hook procedure with bad data (see BadHookData) and prints
//                  "fed N" when the process lived through all N calls
#include "plHooks.h"
#include "plWire.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>

namespace {

// The hook procedures, found by their exported names.
HOOKPROC HookProc(const char* name) {
  return reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("plHooks.dll"), name)));
}

std::map<UINT, LRESULT> g_received;

LRESULT CALLBACK CountingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) return g_received[UINT(wp)];
  ++g_received[msg];
  switch (msg) {
    // Answered here: the default handling would start move loops and menus.
    case WM_NCLBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_SYSCOMMAND:
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

HWND MakeWindow(const char* title, bool visible) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PlHooksProbeWindow";
  wc.style = CS_DBLCLKS;
  RegisterClassA(&wc);
  return CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 200, 200,
                         300, 200, nullptr, nullptr, wc.hInstance, nullptr);
}

void RunWindow(const char* title) {
  MakeWindow(title, true);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Memory that faults on any access: a released page.
void* DeadPage() {
  void* p = VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  VirtualFree(p, 0, MEM_RELEASE);
  return p;
}

// Every hook procedure with data that a correct system never passes: null, small and wild
// pointers, released and read-only memory, dead and made-up windows, and each watched message
// (including every request of the registered message) on a window that is gone.
int FeedBadData() {
  HOOKPROC plhWinProcIntercept = HookProc("plhWinProcIntercept");
  HOOKPROC plhMsgProcIntercept = HookProc("plhMsgProcIntercept");
  HOOKPROC plhCbtIntercept = HookProc("plhCbtIntercept");
  if (!plhWinProcIntercept || !plhMsgProcIntercept || !plhCbtIntercept) return 0;
  HWND live = MakeWindow("plHooksProbe feed", false);
  HWND dead = MakeWindow("plHooksProbe dead", false);
  DestroyWindow(dead);
  const HWND windows[] = {nullptr, dead, reinterpret_cast<HWND>(0xFFFF), reinterpret_cast<HWND>(~UINT_PTR(0))};
  const LPARAM pointers[] = {0, 1, 0x10, LPARAM(0xFFFFFFF0u), LPARAM(DeadPage()), LPARAM(DeadPage()) + 4090};
  UINT messages[] = {WM_CREATE, WM_DESTROY, WM_SIZE, WM_ACTIVATE, WM_ENDSESSION, WM_SETTINGCHANGE,
                     WM_DISPLAYCHANGE, WM_NCPAINT, WM_NCLBUTTONDOWN, WM_NCMBUTTONDOWN, WM_NCLBUTTONDBLCLK,
                     WM_NCRBUTTONDOWN, WM_SYSCOMMAND, WM_RBUTTONDOWN, WM_POWERBROADCAST, plhGetPLMessage()};
  const WPARAM wParams[] = {0, 1, HTCAPTION, SIZE_MAXIMIZED, SPI_SETWORKAREA, PL_SC_WINDOWEXTENSION, 8, 12,
                            ~WPARAM(0)};
  int fed = 0;
  auto feedAll = [&](int code, WPARAM wp, LPARAM lp) {
    plhWinProcIntercept(code, wp, lp);
    plhMsgProcIntercept(code, wp | PM_REMOVE, lp);
    plhCbtIntercept(code, wp, lp);
    fed += 3;
  };
  for (int code : {HC_ACTION, -1, HCBT_MINMAX, 0x7FFFFFFF})
    for (LPARAM p : pointers) feedAll(code, 0, p);
  // Well-formed structures that name windows which do not exist.
  for (HWND w : windows)
    for (UINT msg : messages)
      for (WPARAM wp : wParams) {
        CWPSTRUCT cwp{LPARAM(0), wp, msg, w};
        MSG m{w, msg, wp, 0, 0, {0, 0}};
        plhWinProcIntercept(HC_ACTION, 0, LPARAM(&cwp));
        plhMsgProcIntercept(HC_ACTION, PM_REMOVE, LPARAM(&m));
        plhCbtIntercept(HCBT_MINMAX, WPARAM(w), LPARAM(wp));
        fed += 3;
      }
  // A message the hook would replace by WM_NULL, in memory it may read but not write (a double
  // click on the caption of a rolled-up window: it is rolled down instead).
  SetPropA(live, PL_PROP_ROLLED_UP, HANDLE(1));
  auto* readOnly = static_cast<MSG*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  *readOnly = MSG{live, WM_NCLBUTTONDBLCLK, HTCAPTION, 0, 0, {0, 0}};
  DWORD old = 0;
  VirtualProtect(readOnly, 4096, PAGE_READONLY, &old);
  plhMsgProcIntercept(HC_ACTION, PM_REMOVE, LPARAM(readOnly));
  ++fed;
  // A structure that runs off the end of readable memory.
  auto* edge = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  feedAll(HC_ACTION, 0, LPARAM(edge + 4096 - 8));
  VirtualFree(edge, 0, MEM_RELEASE);
  feedAll(HC_ACTION, 0, LPARAM(edge));
  DestroyWindow(live);
  return fed;
}

}  // namespace

int main(int argc, char** argv) {
  auto* block = static_cast<unsigned char*>(plhGetMemoryBlock());
  for (int i = 1; i < argc; ++i) {
    const char* cmd = argv[i];
    bool hasArg = i + 1 < argc;
    if (!strcmp(cmd, "set-current") && hasArg) {
      plhSetCurrentDesktop(atoi(argv[++i]));
    } else if (!strcmp(cmd, "set-title") && i + 2 < argc) {
      int index = atoi(argv[++i]);
      plhSetDesktopTitle(index, argv[++i]);
    } else if (!strcmp(cmd, "set-block-last") && hasArg) {
      block[PLH_MEMORY_BLOCK_SIZE - 1] = static_cast<unsigned char>(atoi(argv[++i]));
    } else if (!strcmp(cmd, "is-plurana-window") && hasArg) {
      HWND window = reinterpret_cast<HWND>(strtoul(argv[++i], nullptr, 16));
      printf("plurana-window %d\n", plhIsPluranaWindow(window));
    } else if (!strcmp(cmd, "sleep") && hasArg) {
      Sleep(strtoul(argv[++i], nullptr, 10));
    } else if (!strcmp(cmd, "window") && hasArg) {
      RunWindow(argv[++i]);
    } else if (!strcmp(cmd, "feed-bad")) {
      int fed = FeedBadData();
      printf("fed %d\n", fed);
    } else if (!strcmp(cmd, "dump")) {
      printf("current %d\nplatform %d\nplurana %d\nswitching %d\nblock-last %d\n", plhGetCurrentDesktop(),
             plhGetPlatform(), plhIsPlurana(), plhSwitching(), block[PLH_MEMORY_BLOCK_SIZE - 1]);
      for (int t = 0; t < 9; ++t) printf("title%d %s\n", t, plhGetDesktopTitle(t));
    } else {
      fprintf(stderr, "plHooksProbe: bad command %s\n", cmd);
      return 2;
    }
  }
  return 0;
}
