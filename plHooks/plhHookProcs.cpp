// The three system-wide hook procedures. They run on the threads of every hooked process, never
// block and never fault out: while the hooks are off (m_bHooking 0) they only pass the call on.
#include "plhState.h"

LRESULT CALLBACK plhWinProcIntercept(int code, WPARAM wParam, LPARAM lParam) {
  if (!g_plh.m_bHooking || code < 0) return CallNextHookEx(g_plh.m_hWinProcHook, code, wParam, lParam);
  // Hooks on: nothing is tracked yet.
  return CallNextHookEx(g_plh.m_hWinProcHook, code, wParam, lParam);
}

LRESULT CALLBACK plhMsgProcIntercept(int code, WPARAM wParam, LPARAM lParam) {
  if (!g_plh.m_bHooking || code < 0) return CallNextHookEx(g_plh.m_hMsgProcHook, code, wParam, lParam);
  // Hooks on: nothing is tracked yet.
  return CallNextHookEx(g_plh.m_hMsgProcHook, code, wParam, lParam);
}

LRESULT CALLBACK plhCbtIntercept(int code, WPARAM wParam, LPARAM lParam) {
  if (!g_plh.m_bHooking || code < 0) return CallNextHookEx(g_plh.m_hCbtHook, code, wParam, lParam);
  // Hooks on: nothing is tracked yet.
  return CallNextHookEx(g_plh.m_hCbtHook, code, wParam, lParam);
}
