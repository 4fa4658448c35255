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

int RunMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return int(msg.wParam);
}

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
    DWORD handle = 0;
    CReg reg(PL_REG_SETTINGS);
    reg.ReadDword(PL_REG_HWND, handle);
    HWND running = reinterpret_cast<HWND>(UINT_PTR(handle));
    // A stale handle may have been reused by some other program's window: never post to it.
    if (IsPluranaWindow(running) && !param.empty()) ForwardParameter(running, param);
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
