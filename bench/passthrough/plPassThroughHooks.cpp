// Pass-through hooks: the same three hook types as plHooks.dll with procedures that do nothing but
// call the next hook. Installed and removed by the benchmark's own process; no errors beyond
// plptInstall's result.
#include "plPassThroughHooks.h"

namespace {
struct Hooks {
  HHOOK winProc;
  HHOOK msgProc;
  HHOOK cbt;
};
// One set of handles for every process the hooks are mapped into.
Hooks g_hooks __attribute__((section(".shared"), shared)) = {nullptr, nullptr, nullptr};
HMODULE g_module = nullptr;

LRESULT CALLBACK PassWinProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(g_hooks.winProc, code, wParam, lParam);
}
LRESULT CALLBACK PassMsgProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(g_hooks.msgProc, code, wParam, lParam);
}
LRESULT CALLBACK PassCbt(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(g_hooks.cbt, code, wParam, lParam);
}

void Install(HHOOK* handle, int type, HOOKPROC proc) {
  if (!*handle) *handle = SetWindowsHookExA(type, proc, g_module, 0);
}
void Remove(HHOOK* handle) {
  if (*handle) UnhookWindowsHookEx(*handle);
  *handle = nullptr;
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

PLPT_API BOOL __cdecl plptInstall() {
  Install(&g_hooks.winProc, WH_CALLWNDPROC, PassWinProc);
  Install(&g_hooks.msgProc, WH_GETMESSAGE, PassMsgProc);
  Install(&g_hooks.cbt, WH_CBT, PassCbt);
  return g_hooks.winProc && g_hooks.msgProc && g_hooks.cbt;
}

PLPT_API void __cdecl plptUninstall() {
  Remove(&g_hooks.winProc);
  Remove(&g_hooks.msgProc);
  Remove(&g_hooks.cbt);
}
