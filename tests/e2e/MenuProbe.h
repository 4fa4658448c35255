// menuprobe.dll: reads a pop-up menu from inside the process that shows it. Menu handles are
// private to their process under Wine, so the test hooks the menu's thread (WH_CALLWNDPROC with
// MenuProbeHook, exported as "MenuProbeHook@12") and sends the menu window the registered message MENUPROBE_MESSAGE with a
// window of its own in wParam; the hook asks the menu window for its menu (MN_GETHMENU), reads
// every item with GetMenuItemInfo and sends the text back to that window with WM_COPYDATA
// (dwData MENUPROBE_COPYDATA).
#pragma once
#include <windows.h>

#define MENUPROBE_MESSAGE "PLTest-ReadMenu"
#define MENUPROBE_COPYDATA 0x4D454E55u
// Sent to a window whose process has plHooks.dll loaded: the hook feeds that process's
// plhRunMenuCommand 1000 commands with bad parameters (bad windows, a window of the sender's
// process given in wParam, unknown commands, desktops beyond the count) and answers "calls=N".
#define MENUPROBE_BAD_COMMANDS "PLTest-BadMenuCommands"

// lParam MENUPROBE_SYSTEM_MENU instead reads the system menu of the window the message is sent to
// (GetSystemMenu, no revert).
#define MENUPROBE_SYSTEM_MENU 1

// One line per item: "<id>|<flags>|<text>"; flags: S separator, P pop-up, G grayed, C checked,
// D default. The items of a pop-up follow it, each line indented by two more spaces.
extern "C" __declspec(dllexport) LRESULT CALLBACK MenuProbeHook(int code, WPARAM wp, LPARAM lp);

// Writes the description of a menu of the calling process into out (at most size bytes, always
// terminated); returns the length written. For tests that build menus in their own process.
extern "C" __declspec(dllexport) int MenuProbeDescribe(HMENU menu, char* out, int size);
