// QuickConfig start dialog and About box. UI thread; modal.
#pragma once
#include <windows.h>
#include <functional>

// Shows the QuickConfig dialog; *showOnStart is the check box's state (in: initial; out: when
// closed with O&K). onOptions runs when "&Options..." is pressed.
void ShowQuickConfigDialog(HWND parent, bool* showOnStart, const std::function<void()>& onOptions);
void ShowAboutBox(HWND parent);
