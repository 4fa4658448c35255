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

// One line per item: "<id>|<flags>|<text>"; flags: S separator, P pop-up, G grayed, C checked,
// D default. The items of a pop-up follow it, each line indented by two spaces.
extern "C" __declspec(dllexport) LRESULT CALLBACK MenuProbeHook(int code, WPARAM wp, LPARAM lp);
