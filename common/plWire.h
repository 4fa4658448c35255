// The wire between Plurana's processes: every window title, message number, external code,
// property name, event name and registry path of the protocol, in one place. Shared by pl.exe,
// the hooks library, the shell extensions, plcmd and PLISEX.
#pragma once
#include <windows.h>

// ---- Finding the main program
#define PL_MAIN_WINDOW_TITLE "Plurana (Message Handler)"
#define PL_MUTEX_NAME "PluranaMutex"

// ---- Registry (HKEY_CURRENT_USER)
#define PL_REG_ROOT "Software\\Quarrowin\\Plurana"
#define PL_REG_SETTINGS PL_REG_ROOT "\\Settings"
#define PL_REG_WARNINGS PL_REG_SETTINGS "\\Warnings"
#define PL_REG_SESSION PL_REG_SETTINGS "\\Session"
#define PL_REG_TEMP PL_REG_ROOT "\\Temp"
#define PL_REG_HWND "hWindowInstance"      // REG_DWORD: the message-handler window
#define PL_REG_STARTED "Started"           // REG_DWORD 1 while running
#define PL_REG_START_COMMAND "StartCommand"  // REG_SZ "N,command line"

// ---- Messages to the message-handler window (WM_USER + n)
#define PL_WM_TRAY (WM_USER + 2000)          // wParam tray icon id, lParam mouse message
#define PL_WM_EXTERNAL (WM_USER + 2001)      // wParam external code, lParam its argument; result 0
#define PL_WM_MOVE_WINDOW (WM_USER + 2006)   // wParam window, lParam desktop 0-9 (9 = global); PL_REPLY_*
#define PL_WM_COPY_WINDOW (WM_USER + 2007)   // wParam window, lParam desktop 0-8; PL_REPLY_*
#define PL_WM_REMOVE_WINDOW (WM_USER + 2008) // wParam window, lParam 0; 1 when removed
#define PL_WM_IS_WINDOW_PRESENT (WM_USER + 2009)  // wParam window, lParam desktop 0-9; 1 when on it
#define PL_WM_RELOCATE_WINDOW (WM_USER + 2010)    // wParam window, lParam AutoStartup slot; 1 handled
// Replies of WM_USER + 2006 and 2007: 0 when the window was moved or copied, else why it was not.
#define PL_REPLY_DONE 0
#define PL_REPLY_REFUSED 1  // no such window or desktop, the password was not given, or the move failed
#define PL_REPLY_BUSY 2     // a switch asks the user a question: the request may succeed when asked again
#define PL_REPLY_RETRY 3    // a switch is under way: nothing was done; send the request again once it is over
// Sent to the pager window: wParam desktop index (before hiding it / after entering it).
#define PL_WM_DESKBAND_SNAPSHOT (WM_USER + 1)
// Sent to the pager window: redraw every pane.
#define PL_WM_DESKBAND_REDRAW (WM_USER + 2)

// ---- External codes carried by PL_WM_EXTERNAL
enum PlExternalCode : UINT {
  EXT_HOTKEY = 1,              // lParam hotkey id (1-9: switch to desktop 1-9)
  EXT_START_COMMAND = 2,       // lParam 0: run StartCommand
  EXT_REROUTE_POPUP = 3,       // lParam pop-up window
  EXT_WINDOW_DESTROYED = 4,    // lParam window; no action
  EXT_SHUTDOWN = 10,           // lParam window; shut down leaving other desktops hidden
  EXT_WINDOW_ACTIVATED = 11,   // lParam window
  EXT_WINDOW_DEACTIVATED = 12, // lParam window
  EXT_WINDOW_CREATED = 16,     // lParam window; no action
  EXT_TOOLBAR_CONTEXT = 17,
  EXT_DISPLAY_CHANGE = 18,     // lParam new display mode
  EXT_POWER = 19,              // lParam WM_POWERBROADCAST wParam
  EXT_WORKAREA_CHANGE = 20,
  EXT_MOVE_ICON = 21,          // lParam target desktop 0-8
  EXT_COPY_ICON = 22,          // lParam target desktop 0-8, 9 all
  EXT_POSITION_ICON = 23,
  EXT_REMOVE_ICON = 24,
  EXT_ICON_POSITIONS = 25,     // lParam 0 restore, 1 save
  EXT_ROLL_UP = 26,            // lParam window
  EXT_ROLL_DOWN = 27,          // lParam window
  EXT_SHELL_CHECK = 28,
  EXT_DESKTOP_MENU = 29,       // lParam desktop 0-8
};

// ---- Hotkey identifiers (hotkey table index + 1): WM_HOTKEY wParam and the lParam of EXT_HOTKEY
enum PlHotKeyId : int {
  PL_HOTKEY_DESKTOP1 = 1,          // 1-9: switch to desktop 1-9
  PL_HOTKEY_ARRANGE = 10,          // open the Arrange window
  PL_HOTKEY_PREVDESK = 11,
  PL_HOTKEY_NEXTDESK = 12,
  PL_HOTKEY_ROLL = 13,             // roll the foreground window up or down
  PL_HOTKEY_MOVE_DESKTOP1 = 14,    // 14-22: move the foreground window to desktop 1-9
  PL_HOTKEY_COPY_DESKTOP1 = 23,    // 23-31: copy the foreground window to desktop 1-9
  PL_HOTKEY_WINDOWEXTENSION = 34,  // window-extension menu of the foreground window
  PL_HOTKEY_COUNT = 35             // identifiers 32, 33 and 35 have no action
};

// ---- Properties on the message-handler window
#define PL_PROP_NUMBER_OF_DESKTOPS "QRW\\PL\\NumberOfDesktops"
#define PL_PROP_CURRENT_DESKTOP "QRW\\PL\\CurrentDesktop"
#define PL_PROP_PASSWORD_PROTECTED_FMT "QRW\\PL\\Desktop%d\\PasswordProtected"
#define PL_PROP_PASSWORD_ON_LEAVE_FMT "QRW\\PL\\Desktop%d\\PasswordOnLeave"
#define PL_PROP_DESKBAND_WINDOW "QRW\\PL\\DeskBandWindow"
#define PL_PROP_PLC_NUMBER_OF_ICONS "QRW\\PL\\PLCNumberOfIcons"
#define PL_PROP_CONTEXT_MENU_HANDLER "QRW\\PL\\ContextMenuHandler"
#define PL_ICON_NAME_PROP_BASE 0xDFDFDF00u  // value of the i-th icon-name property: base + i

// ---- Properties on managed windows
#define PL_PROP_DESKTOP_MAP "QRW\\PL\\DesktopMap"  // bit d: on desktop d; bit 9: global
#define PL_PROP_RELOCATED "QRW\\PL\\Relocated"
#define PL_PROP_ROLLED_UP "QRW\\PL\\RolledUp"
#define PL_PROP_ROLL_DOWN_HEIGHT "QRW\\PL\\RollDownHeight"
#define PL_PROP_SYSMENU "QRW\\PL\\SysMenu"
#define PL_PROP_CREATED "QRW\\PL\\Created"
#define PL_PROP_IGNORED "QRW\\PL\\Ignored"

// ---- Requests into other processes: the registered message and its completion events
#define PL_REGISTERED_MESSAGE "QRW\\PL"
enum PlRequest : UINT {
  PL_REQ_MODULE = 0,
  PL_REQ_COMMAND_LINE = 1,
  PL_REQ_RELEASE_LIBRARY = 2,
  PL_REQ_ICON_POSITIONS = 3,  // lParam slot*2 (+1 restore)
  PL_REQ_ALLOW_FOREGROUND = 4,     // lParam process id
  PL_REQ_SET_FOREGROUND = 5,       // lParam window
  PL_MSG_WINDOWEXTENSION = 6,
  PL_REQ_UNLOCK_FOREGROUND = 7,
  PL_REQ_NOTHING = 8,
  PL_REQ_START_MONITOR = 9,
  PL_REQ_LIST_ICONS = 10,
  PL_REQ_ADD_SYSTEM_MENU = 11,     // add the extension entry to the window's system menu; no event
  PL_REQ_REMOVE_SYSTEM_MENU = 12,  // take it out again; sets the message completion event
  PL_REQ_SHOW_BATCH = 13,          // lParam plhShowRequest(generation, batch); no event
};
#define PL_EVENT_MESSAGE_COMPLETION "QRW-PL-MessageCompletionEvent"
#define PL_EVENT_ICON_GET_COMPLETION "QRW-PL-IconGetCompletionEvent"
#define PL_EVENT_ICON_SAVE_COMPLETION "QRW-PL-IconSaveCompletionEvent"
#define PL_EVENT_ICON_LOAD_COMPLETION "QRW-PL-IconLoadCompletionEvent"
// Wakes the shell monitor thread that request 9 starts inside the shell's process.
#define PL_EVENT_SHELL_MONITOR "QRW-PL-ShellMonitor"
// System-menu command of the window extension entry (WM_SYSCOMMAND wParam).
#define PL_SC_WINDOWEXTENSION 0xC150

// ---- Desktop indexes
constexpr int PL_MAX_DESKTOPS = 9;
constexpr int PL_GLOBAL_DESKTOP = 9;
constexpr int PL_STARTUP_SLOT = 10;
constexpr int PL_DESKTOP_SLOTS = 11;
