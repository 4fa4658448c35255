// PLISEX: plain exports for a setup program (is Plurana running, stop it, open a file). No state,
// no window, no log; runs on the caller's thread; every export turns a hardware fault into 0.
#include "SehGuard.h"
#include "plWire.h"
#include <windows.h>
#include <shellapi.h>

extern "C" {
int WINAPI IsRunning();
int WINAPI StopPlurana();
int WINAPI Execute(const char* file);
}

namespace {

constexpr DWORD kCloseWaitMs = 5000;
constexpr DWORD kClosePollMs = 500;

// Runs body under the fault guard, quietly: the installer extension keeps no log.
template <class F>
int Guarded(F&& body) {
  struct Ctx {
    F* body;
    int result;
  } ctx{&body, 0};
  auto run = [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    c->result = (*c->body)();
  };
  return pldSehRun(run, &ctx, nullptr, nullptr) ? ctx.result : 0;
}

bool MutexExists() {
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, PL_MUTEX_NAME);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

// The message-handler window recorded by the running main program, or null when the value is
// missing or not a 4-byte REG_DWORD.
bool ReadRecordedWindow(HWND* window) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, PL_REG_SETTINGS, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG rc = RegQueryValueExA(key, PL_REG_HWND, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return false;
  *window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
  return true;
}

// A recorded handle may have been reused by another program's window: only the message handler
// itself is ever asked to close.
bool IsMessageHandler(HWND window) {
  if (!IsWindow(window)) return false;
  char title[sizeof(PL_MAIN_WINDOW_TITLE) + 1] = {};
  GetWindowTextA(window, title, int(sizeof(title)));
  return lstrcmpA(title, PL_MAIN_WINDOW_TITLE) == 0;
}

int Stop() {
  if (!MutexExists()) return 0;
  HWND window = nullptr;
  if (!ReadRecordedWindow(&window)) return 0;
  if (!IsMessageHandler(window)) return 1;
  if (!PostMessageA(window, WM_CLOSE, 0, 0)) return IsWindow(window) ? 0 : 1;
  DWORD posted = GetTickCount();
  while (IsWindow(window) && GetTickCount() - posted < kCloseWaitMs) Sleep(kClosePollMs);
  return IsWindow(window) ? 0 : 1;
}

}  // namespace

// 1 while an instance of the main program runs (its mutex exists), else 0.
int WINAPI IsRunning() {
  return Guarded([] { return MutexExists() ? 1 : 0; });
}

// Asks the running main program to close and waits up to about 5 s. 1 when its window is gone at
// the end (or the recorded window no longer is its window), 0 when nothing runs, the window stays,
// or the recorded handle cannot be read.
int WINAPI StopPlurana() {
  return Guarded([] { return Stop(); });
}

// Opens file with its associated application: 1 when that started, 0 on failure.
int WINAPI Execute(const char* file) {
  return Guarded([file] {
    if (!file) return 0;
    HINSTANCE result = ShellExecuteA(nullptr, "open", file, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32 ? 1 : 0;
  });
}
