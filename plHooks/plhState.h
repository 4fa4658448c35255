// State of the library inside one process: the shared section instance, the per-process fields,
// and the hook procedures that plhHook installs.
#pragma once
#include "plhShared.h"

extern PlhShared g_plh;        // the ".shared" section
extern HMODULE m_hModule;      // this library's module handle in this process
extern BOOL m_bInitialised;    // plhInit ran here, or the message hook ran in another process

LRESULT CALLBACK plhWinProcIntercept(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK plhMsgProcIntercept(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK plhCbtIntercept(int code, WPARAM wParam, LPARAM lParam);
