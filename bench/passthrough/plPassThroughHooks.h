// plPassThroughHooks.dll: system-wide WH_CALLWNDPROC, WH_GETMESSAGE and WH_CBT hooks whose
// procedures only call CallNextHookEx. Undecorated __cdecl exports.
#pragma once
#include <windows.h>

#ifdef PLPT_BUILD
#define PLPT_API extern "C"
#else
#define PLPT_API extern "C" __declspec(dllimport)
#endif

// Installs each of the three hooks that is not installed yet; TRUE when all three are in place.
PLPT_API BOOL __cdecl plptInstall();
// Removes the installed hooks.
PLPT_API void __cdecl plptUninstall();
