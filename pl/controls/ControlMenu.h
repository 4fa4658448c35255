// The control menu shared by the tray icons and the floating toolbar: fills the first pop-up of
// menu resource 145 for one click. Pure menu building on the calling (UI) thread; nothing is
// reported, a failing menu call leaves that item out.
#pragma once
#include <windows.h>
#include "DesktopIcons.h"
#include "Settings.h"

struct ControlMenuRequest {
  UINT clicked = 0;        // tray icon id, toolbar command, or 0 for no particular button
  bool fromTray = false;
  int current = 0;
  int count = 0;
  int platform = 0;        // plhGetPlatform code
  bool toolBarVisible = false;
  bool toolBarVertical = false;
};

// Desktop d brought into 0 to count - 1: below 0 the last desktop, past the last the first.
inline int WrapDesktop(int d, int count) { return d < 0 ? count - 1 : d >= count ? 0 : d; }

// The desktop a click refers to, or -1.
int ControlMenuDesktop(const ControlMenuRequest& request, const GlobalSettings& settings);

// Fills `menu`, the first pop-up of the control menu resource, in place.
void BuildControlMenu(HMENU menu, const ControlMenuRequest& request, const Settings& settings,
                      const CDesktopIcons& texts);
