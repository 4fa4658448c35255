// plHooks.dll: the shared configuration that pl.exe hands to every hooked process, the system-wide
// window hooks, and process/window helpers. Plain C exports with the __cdecl convention and
// undecorated names (also for GetProcAddress); results are BOOL 0/1, counts, handles or pointers,
// and a fault inside an export is logged by the library and turns into 0/FALSE/null.
#pragma once
#include <windows.h>

#ifdef PLHOOKS_BUILD
#define PLH_API extern "C"
#else
#define PLH_API extern "C" __declspec(dllimport)
#endif
#define PLH_CALL __cdecl

// Platform codes of plhGetPlatform.
enum PlhPlatform : int {
  PLH_PLATFORM_UNKNOWN = 0,
  PLH_PLATFORM_WIN95 = 1,
  PLH_PLATFORM_WIN98 = 2,
  PLH_PLATFORM_NT4 = 3,
  PLH_PLATFORM_WIN2000 = 4,
  PLH_PLATFORM_XP = 5,
};

constexpr int PLH_TITLE_SIZE = 30;      // bytes of a title slot, terminator included
constexpr int PLH_PATH_SIZE = 260;      // bytes of the module and command-line buffers
constexpr int PLH_MEMORY_BLOCK_SIZE = 131072;

// Start-up: resets the hook handles, desktop count and current desktop, sets the platform code,
// registers "QRW\PL" and makes the calling process the main program for every instance.
PLH_API void PLH_CALL plhInit();
// Installs (once each) and removes the three system-wide hooks; sets/clears the hooking flag.
PLH_API void PLH_CALL plhHook();
PLH_API void PLH_CALL plhUnHook();
PLH_API BOOL PLH_CALL plhHooking();

PLH_API void PLH_CALL plhSetNumberOfDesktops(int count);
PLH_API int PLH_CALL plhSetCurrentDesktop(int index);
PLH_API int PLH_CALL plhGetCurrentDesktop();
// Titles of desktops 0 to 8 (at most 29 characters). A longer or unreadable title, or an index
// outside 0..8, leaves every slot unchanged.
PLH_API void PLH_CALL plhSetDesktopTitle(int index, const char* title);
// Address of the slot in shared memory. For an index outside 0..8: the address of an empty
// 30-byte buffer of the calling process (never null, never a shared field).
PLH_API char* PLH_CALL plhGetDesktopTitle(int index);
PLH_API void PLH_CALL plhSetNotifyWindow(HWND window);
PLH_API BOOL PLH_CALL plhSetSwitching(BOOL switching);
PLH_API BOOL PLH_CALL plhSwitching();
PLH_API UINT PLH_CALL plhGetPLMessage();
PLH_API void* PLH_CALL plhGetMemoryBlock();
// The show batches of the shared section (plhShowBatch.h).
struct PlhShowBatches;
PLH_API PlhShowBatches* PLH_CALL plhGetShowBatches();
// TRUE when process `pid` has the library loaded, so that requests through the hooks reach its
// threads; also TRUE when the table of such processes is full (the process may have it).
PLH_API BOOL PLH_CALL plhLoadedIn(DWORD pid);
// The number of the request (its lParam) that the last answer through the message completion event
// was for: requests 0, 1, 6 and 12 are numbered, so that a late answer is told from the awaited one.
PLH_API LONG PLH_CALL plhAnsweredRequest();

// Copy the module path / command line handed back by a hooked process into buffer and clear the
// shared copy. A bad buffer (size 0, not writable) changes nothing. A buffer too short for the
// text and its terminator receives "" (module) or is left untouched (command line).
PLH_API void PLH_CALL plhGetModule(char* buffer, unsigned size);
PLH_API void PLH_CALL plhClearModule();
PLH_API void PLH_CALL plhGetCommandLine(char* buffer, unsigned size);
PLH_API char* PLH_CALL plhGetCommandLineBuffer();
PLH_API void PLH_CALL plhClearCommandLine();
PLH_API int PLH_CALL plhGetPlatform();

// Parent process id, 0 when unknown.
PLH_API DWORD PLH_CALL plhGetParentProcessId(DWORD processId);
// TRUE when ancestorId is processId or one of its ancestors (ends on loops of reused ids).
PLH_API BOOL PLH_CALL plhIsProcessOrAncestor(DWORD processId, DWORD ancestorId);
PLH_API BOOL PLH_CALL plhIsPlurana();
PLH_API BOOL PLH_CALL plhIsPluranaWindow(HWND window);
// First window up the parent/owner chain without WS_CHILD (the window itself if it has none).
PLH_API HWND PLH_CALL plhGetFirstNonChildWindow(HWND window);
// SetLayeredWindowAttributes when the system has it; FALSE otherwise.
PLH_API BOOL PLH_CALL plhSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags);
PLH_API HWND PLH_CALL plhSetToolBarWindow(HWND window);
PLH_API BOOL PLH_CALL plhEnableWindowExtension(BOOL enable);
PLH_API BOOL PLH_CALL plhEnableOrphanTracking(BOOL enable);
// The shell's desktop list view: first child of the first child of "Progman" / "Program Manager";
// null (logged) when any of the three is missing.
PLH_API HWND PLH_CALL plhGetDesktopIconWindow();
// Adds the extension entry ("Plurana...", 0xC150) to the system menu of a window of the calling
// process (menus are private to their process under Wine); FALSE while the extension is off, in
// the main program, for windows of other processes and console windows (which get the property
// QRW\PL\SysMenu all the same), and when the entry is there already without the property.
PLH_API BOOL PLH_CALL plhAddToSystemMenu(HWND window);

// ---- The window extension menu
// Command identifiers of the menu (TrackPopupMenu's result).
enum PlhMenuCommand : int {
  PLH_MENU_HEADER = 0,  // header and information lines: nothing happens
  PLH_MENU_BOTTOM = 1,
  PLH_MENU_TOPMOST = 2,
  PLH_MENU_NOT_TOPMOST = 3,
  PLH_MENU_REMOVE = 4,
  PLH_MENU_ROLL_UP = 5,
  PLH_MENU_ROLL_DOWN = 6,
  PLH_MENU_HIDE = 7,
  PLH_MENU_PRIORITY_REALTIME = 8,  // 8-11: real time, high, normal, low (idle)
  PLH_MENU_PRIORITY_HIGH = 9,
  PLH_MENU_PRIORITY_NORMAL = 10,
  PLH_MENU_PRIORITY_LOW = 11,
  PLH_MENU_TERMINATE_PROCESS = 12,
  PLH_MENU_TERMINATE_THREAD = 13,
  PLH_MENU_TERMINATE_WINDOW = 14,
  PLH_MENU_OPACITY_75 = 16,  // 16-19: 75%, 50%, 25%, 0% transparent
  PLH_MENU_OPACITY_50 = 17,
  PLH_MENU_OPACITY_25 = 18,
  PLH_MENU_OPACITY_0 = 19,
  PLH_MENU_MOVE_FIRST = 20,  // + desktop index
  PLH_MENU_COPY_FIRST = 30,  // + desktop index
  PLH_MENU_GLOBAL = 40,
  PLH_MENU_EXPLORE = 41,     // the "Command line" line: opens the program's folder
};
constexpr DWORD PLH_GLOBAL_BIT = 0x200;  // bit 9 of a desktop map

// The menu for a window (of the calling process), null for a non-window. The caller destroys it.
PLH_API HMENU PLH_CALL plhMakeMenu(HWND window);
// Inserts the names of the set style bits (extended: the extended style bits) at position;
// returns the next position.
PLH_API int PLH_CALL plhStyleToMenu(DWORD bits, BOOL extended, HMENU menu, int position);
// Carries out one menu command for a window of the calling process; FALSE for other windows and
// unknown commands.
PLH_API BOOL PLH_CALL plhRunMenuCommand(HWND window, int command);
// Makes the window layered with that alpha; a failure is shown in a message box.
PLH_API void PLH_CALL plhSetOpacity(HWND window, BYTE alpha);

// For modules that find the library at run time (GetProcAddress by these plain names).
typedef char*(PLH_CALL* PlhGetDesktopTitleFn)(int index);
typedef int(PLH_CALL* PlhGetCurrentDesktopFn)();
