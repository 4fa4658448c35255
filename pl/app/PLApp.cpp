// CPLApp: process start-up of pl.exe. One instance per user (mutex "PluranaMutex"); a second start
// forwards its one parameter to the running instance and exits.
#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <string>
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plMain.h"
#include "plWire.h"

namespace {

// The first parameter that is not a switch ("/x" or "-x"), or empty.
std::string FirstPlainParameter() {
  for (int i = 1; i < __argc; ++i) {
    const char* arg = __argv[i];
    if (arg && arg[0] != '/' && arg[0] != '-') return arg;
  }
  return {};
}

bool IsPluranaWindow(HWND w) {
  if (!w || !IsWindow(w)) return false;
  char title[64] = {};
  GetWindowTextA(w, title, sizeof(title));
  return strcmp(title, PL_MAIN_WINDOW_TITLE) == 0;
}

// Hands the parameter to the window of the running instance.
void ForwardParameter(HWND target, const std::string& param) {
  if (param.size() == 1) {
    PostMessageA(target, PL_WM_EXTERNAL, EXT_HOTKEY, atoi(param.c_str()));
  } else if (param.size() >= 3) {
    CReg reg(PL_REG_SETTINGS);
    reg.WriteString(PL_REG_START_COMMAND, param);
    PostMessageA(target, PL_WM_EXTERNAL, EXT_START_COMMAND, 0);
  }
}

// The window of the running instance, which publishes it once its start-up is done (AutoStartup,
// recovery and start-up questions come first). A second start made during that time (a log-on
// script, a shortcut clicked twice) waits for it up to timeoutMs; null if it never comes.
HWND WaitForRunningInstance(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD handle = 0;
    {
      CReg reg(PL_REG_SETTINGS);
      reg.ReadDword(PL_REG_HWND, handle);
    }
    // A stale handle may have been reused by some other program's window: never post to it.
    HWND running = reinterpret_cast<HWND>(UINT_PTR(handle));
    if (IsPluranaWindow(running)) return running;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(100);
  }
}

constexpr DWORD kRunningInstanceWaitMs = 120000;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string param = FirstPlainParameter();

  DWORD allowMultiple = 0;
  {
    CReg reg(PL_REG_SETTINGS);
    reg.ReadDword("AllowMultipleInstances", allowMultiple);
  }
  bool first = true;
  if (allowMultiple == 0) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, PL_MUTEX_NAME);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      first = false;
    }
    // Otherwise the mutex stays owned until the process ends.
  }

  if (!first) {
    if (param.empty()) return 0;
    HWND running = WaitForRunningInstance(kRunningInstanceWaitMs);
    if (!running) {
      const std::string text = "Plurana is running but did not finish starting within two minutes, so \"" + param +
                               "\" was not passed on to it.\n\nTry again once it has started.";
      MessageBoxA(nullptr, text.c_str(), "Plurana", MB_OK | MB_ICONWARNING);
      return 1;
    }
    ForwardParameter(running, param);
    return 0;
  }

  if (LOBYTE(LOWORD(GetVersion())) < 4) {
    MessageBoxA(nullptr, "Plurana needs Windows 95, Windows NT 4 or later.", "Plurana", MB_OK | MB_ICONSTOP);
    return 1;
  }

  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);

  CPLMain main;
  if (!main.CreateMainWindow()) return 1;
  if (!param.empty()) ForwardParameter(main.hwnd(), param);
  return RunMessageLoop();
}
