// The extension entry ("Plurana...", command 0xC150) in a window's system menu, added and removed
// inside the window's own process. Checked under Wine 8: menus are private to their process there
// (GetSystemMenu of another process's window answers null, so AppendMenu and GetMenuItemCount
// fail), so the main program cannot edit other programs' system menus itself; it asks the hooks
// in the window's process with requests 11 (add) and 12 (remove) of the registered message.
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhState.h"
#include <string.h>

namespace {

constexpr const char* kEntryText = "Plurana...\tCtrl+Click";

bool OfThisProcess(HWND w) {
  DWORD pid = 0;
  return w && IsWindow(w) && GetWindowThreadProcessId(w, &pid) && pid == GetCurrentProcessId();
}

// Position of the entry in the menu, -1 when it has none.
int EntryPosition(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (GetMenuItemID(menu, i) == PL_SC_WINDOWEXTENSION) return i;
  return -1;
}

bool IsSeparator(HMENU menu, int position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE;
  return GetMenuItemInfoA(menu, UINT(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

BOOL Add(HWND window) {
  if (plhIsPlurana() || !OfThisProcess(window)) return FALSE;
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return FALSE;
  if (GetPropA(window, PL_PROP_SYSMENU)) return TRUE;
  SetPropA(window, PL_PROP_SYSMENU, reinterpret_cast<HANDLE>(1));
  char cls[32] = "";
  GetClassNameA(window, cls, sizeof(cls));
  if (!strcmp(cls, "tty") || !strcmp(cls, "ConsoleWindowClass")) return FALSE;
  if (GetMenuItemCount(menu) < 0 || EntryPosition(menu) >= 0) return FALSE;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  return AppendMenuA(menu, MF_STRING, PL_SC_WINDOWEXTENSION, kEntryText);
}

BOOL Remove(HWND window) {
  if (!OfThisProcess(window)) return FALSE;
  HMENU menu = GetSystemMenu(window, FALSE);
  int at = menu ? EntryPosition(menu) : -1;
  if (at < 0) return FALSE;
  // The separator added with the entry; an item of the program's own is never taken with it.
  if (at > 0 && IsSeparator(menu, at - 1)) DeleteMenu(menu, UINT(at - 1), MF_BYPOSITION);
  DeleteMenu(menu, PL_SC_WINDOWEXTENSION, MF_BYCOMMAND);
  DrawMenuBar(window);
  RemovePropA(window, PL_PROP_SYSMENU);
  return TRUE;
}

}  // namespace

PLH_API BOOL PLH_CALL plhAddToSystemMenu(HWND window) {
  if (!g_plh.m_bWindowExtension) {
    pldLog(4, "Leaving plhAddToSystemMenu (Windows Extension Disabled)");
    return FALSE;
  }
  return PLD_GUARD(FALSE, [&] { return Add(window); });
}

BOOL plhRemoveFromSystemMenu(HWND window) { return PLD_GUARD(FALSE, [&] { return Remove(window); }); }
