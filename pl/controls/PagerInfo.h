// The information box of the control menu's "Show/Hide &Pager Control": the pager lives in the
// taskbar and is switched on there by the user, so the main program only explains how (and opens
// the help page on the pager). User-interface thread.
#pragma once
#include <windows.h>
#include <string>

// platform: the code of plhGetPlatform (5 and above: Windows XP or later). installDir: where
// "Plurana.chm" lies.
void ShowPagerInfo(HICON windowIcon, int platform, const std::string& installDir);
