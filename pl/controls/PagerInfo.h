// The information box of the control menu's "Show/Hide &Pager Control": the pager lives in the
// taskbar and is switched on there by the user, so the main program only explains how.
// User-interface thread.
#pragma once
#include <windows.h>

// platform: the code of plhGetPlatform (5 and above: Windows XP or later). True when the user
// asked for the help page on the pager ("Pager.htm").
bool ShowPagerInfo(HICON windowIcon, int platform);
