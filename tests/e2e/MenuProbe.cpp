#include "MenuProbe.h"
#include <stdio.h>
#include <string.h>

namespace {

void Describe(HMENU menu, const char* indent, char*& out, char* end) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && out < end; ++i) {
    char text[256] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof(text);
    if (!GetMenuItemInfoA(menu, UINT(i), TRUE, &info)) continue;
    char flags[8] = "";
    // Separators carry no state of their own, and a pop-up's identifier is its handle: shown as 0.
    if (info.fType & MFT_SEPARATOR) info.fState = 0;
    if (info.hSubMenu) info.wID = 0;
    if (info.fType & MFT_SEPARATOR) strcat(flags, "S");
    if (info.hSubMenu) strcat(flags, "P");
    if (info.fState & MFS_GRAYED) strcat(flags, "G");
    if (info.fState & MFS_CHECKED) strcat(flags, "C");
    if (info.fState & MFS_DEFAULT) strcat(flags, "D");
    out += snprintf(out, size_t(end - out), "%s%u|%s|%s\n", indent, info.wID, flags, text);
    if (info.hSubMenu) Describe(info.hSubMenu, "  ", out, end);
  }
}
}  // namespace

extern "C" LRESULT CALLBACK MenuProbeHook(int code, WPARAM wp, LPARAM lp) {
  static UINT probe = RegisterWindowMessageA(MENUPROBE_MESSAGE);
  const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && message && message->message == probe) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(message->hwnd, MN_GETHMENU, 0, 0));
    static char result[8192];
    char* out = result;
    *out = 0;
    if (menu) Describe(menu, "", out, result + sizeof(result) - 1);
    COPYDATASTRUCT data{MENUPROBE_COPYDATA, DWORD(out - result + 1), result};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(reinterpret_cast<HWND>(message->wParam), WM_COPYDATA, WPARAM(message->hwnd),
                        LPARAM(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
