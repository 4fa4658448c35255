/*
 * Runs inside a process whose thread is hooked with MenuProbeHook and answers two registered
 * messages. For a menu probe, the hook takes the system menu or the menu window's own menu and
 * flattens it through MenuProbeDescribe and the recursive Describe into a static text buffer. For
 * a bad-commands probe, RunBadMenuCommands feeds plHooks.dll's plhRunMenuCommand bad arguments and
 * reports the call count. Both results go back by WM_COPYDATA to the window given in wParam, and
 * every message is then passed on with CallNextHookEx.
 */
#include "MenuProbe.h"
#include <stdio.h>
#include <string.h>

namespace {

// Appends one line per item at out and moves out by snprintf's return, which is the untruncated
// length, so out can pass end. The loop condition then stops this level and any nested one, and
// the caller clamps it.
void Describe(HMENU menu, const char* indent, char*& out, char* end) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && out < end; ++i) {
    char text[256] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof(text);
    // An item that cannot be read produces no line.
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
    if (info.hSubMenu) {
      char deeper[32];
      snprintf(deeper, sizeof(deeper), "%s  ", indent);
      Describe(info.hSubMenu, deeper, out, end);
    }
  }
}
// Bad (window, command) pairs for plhRunMenuCommand, 1000 calls in all; returns the calls made.
int RunBadMenuCommands(HWND own, HWND foreign) {
  typedef BOOL(__cdecl * RunFn)(HWND, int);
  // Uses the plHooks.dll already loaded in this process; without that module or its export,
  // nothing is called and 0 is returned.
  auto run = reinterpret_cast<RunFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("plHooks.dll"), "plhRunMenuCommand")));
  if (!run) return 0;
  // Created and destroyed at once, so the handle no longer names a window.
  HWND dead = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(dead);
  const HWND badWindows[] = {nullptr, reinterpret_cast<HWND>(UINT_PTR(0xDEADBEEF)), dead, foreign};
  const int badCommands[] = {-2147483647 - 1, -1, 0, 15, 42, 99, 1000, 2147483647};
  int calls = 0;
  auto call = [&](HWND w, int command) {
    // Capping here lets the loops overrun the count: one round makes 4×49+8+10 = 214 calls, and
    // the fifth round stops at exactly 1000.
    if (calls < 1000) {
      run(w, command);
      ++calls;
    }
  };
  while (calls < 1000) {
    for (HWND w : badWindows) {
      for (int command = 1; command <= 41; ++command) call(w, command);
      for (int command : badCommands) call(w, command);
    }
    for (int command : badCommands) call(own, command);
    for (int d = 5; d <= 9; ++d) {  // beyond the five desktops: a beep, nothing posted
      call(own, 20 + d);
      call(own, 30 + d);
    }
  }
  return calls;
}

void Answer(HWND to, HWND from, const char* text, int length) {
  // The length counts the terminating zero so the receiver gets a terminated string.
  COPYDATASTRUCT data{MENUPROBE_COPYDATA, DWORD(length + 1), const_cast<char*>(text)};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(to, WM_COPYDATA, WPARAM(from), LPARAM(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
}

}  // namespace

extern "C" int MenuProbeDescribe(HMENU menu, char* out, int size) {
  if (!out || size <= 0) return 0;
  char* at = out;
  *at = 0;
  // Ending at the last byte keeps room for the terminator.
  if (menu) Describe(menu, "", at, out + size - 1);
  if (at > out + size - 1) at = out + size - 1;  // a cut description
  *at = 0;
  return int(at - out);
}

extern "C" LRESULT CALLBACK MenuProbeHook(int code, WPARAM wp, LPARAM lp) {
  static UINT probe = RegisterWindowMessageA(MENUPROBE_MESSAGE);
  static UINT badCommands = RegisterWindowMessageA(MENUPROBE_BAD_COMMANDS);
  const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && message && message->message == badCommands) {
    char text[32];
    // wParam is both the foreign window under test and the window that receives the answer.
    int length = snprintf(text, sizeof(text), "calls=%d", RunBadMenuCommands(message->hwnd, HWND(message->wParam)));
    Answer(HWND(message->wParam), message->hwnd, text, length);
  }
  if (code == HC_ACTION && message && message->message == probe) {
    HMENU menu = message->lParam == MENUPROBE_SYSTEM_MENU
                     ? GetSystemMenu(message->hwnd, FALSE)
                     : reinterpret_cast<HMENU>(SendMessageA(message->hwnd, MN_GETHMENU, 0, 0));
    static char result[8192];
    int length = MenuProbeDescribe(menu, result, sizeof(result));
    Answer(reinterpret_cast<HWND>(message->wParam), message->hwnd, result, length);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
