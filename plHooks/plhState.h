// State of the library inside one process: the shared section instance, the per-process fields,
// the hook procedures that plhHook installs and the routines they call. Every routine below runs
// under the fault guard: a fault is logged and the routine reports failure (FALSE, 0).
#pragma once
#include "plhShared.h"

extern PlhShared g_plh;        // the ".shared" section
extern HMODULE m_hModule;      // this library's module handle in this process
extern BOOL m_bInitialised;    // plhInit ran here, or the message hook ran in another process

extern "C" {
LRESULT CALLBACK plhWinProcIntercept(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK plhMsgProcIntercept(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK plhCbtIntercept(int code, WPARAM wParam, LPARAM lParam);
}

// The registered request message as this process knows it. Every process of the session gets the
// same number for the name, so that nothing written over the shared copy can stop the requests.
UINT plhRequestMessage();

// Posts a notification (PL_WM_EXTERNAL, code, value) to the main program; never sends.
void plhNotify(UINT code, LPARAM value);

// Carries out a request of the registered message inside this process (plhRequests.cpp). TRUE when
// the message is to be replaced by WM_NULL.
BOOL plhCarryOutRequest(HWND target, WPARAM request, LPARAM argument);

// Window extension menu for the window (plhExtensionMenu.cpp): shows it at the cursor and runs
// the chosen command; returns that command, 0 for none (also while another menu is open).
int plhDoMenu(HWND window);
// Takes the extension entry out of the system menu of a window of this process (plhSystemMenu.cpp).
BOOL plhRemoveFromSystemMenu(HWND window);

// Icon work inside the shell's process (plhIcons.cpp): requests 3 and 10, and the check of the
// desktop icon marker run by the monitor thread (FALSE when the marker is missing or misplaced).
BOOL plhCarryOutIconRequest(HWND listView, WPARAM request, LPARAM argument);
BOOL plhCheckShellMarker();

// Carries out a show batch (plhShowBatch.cpp) on the calling thread: request 13.
void plhCarryOutShowBatch(LPARAM argument);
