// Reading the notification area of Wine's explorer from a test. Wine's tray draws every icon into
// the "Shell_TrayWnd" window itself (there is no window per icon), but it gives each icon its own
// tooltip control whose one tool covers the icon's place and carries its tip. The reader finds
// those tooltip controls of the explorer process, reads each tool (rectangle and text) through a
// buffer allocated in the explorer process, and keeps the icons on show (non-empty rectangle),
// left to right. What an icon looks like is read from the screen at that rectangle.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace e2e {

struct TrayIcon {
  RECT rect;    // screen coordinates of the icon's place
  std::string tip;
};

std::vector<TrayIcon> ReadTrayIcons();
std::vector<std::string> TrayTips();  // the tips of ReadTrayIcons(), left to right

// Icon resource `id` of pl.exe (16 x 16), or null. The caller destroys it.
HICON LoadPluranaIcon(int id);
// True when the icon's place shows `layers` drawn one over the other (first at the bottom) on
// the tray's background, pixel for pixel. Otherwise `why` (when given) tells the first difference.
// When another window covers the place, the tray is raised, and when the pixels differ the place
// is repainted; the answer is false in both cases: poll it.
bool IconShows(const TrayIcon& icon, const std::vector<int>& layers, std::string* why = nullptr);

// The open pop-up menu ("#32768") of process pid, or null.
HWND FindPopupMenu(DWORD pid);
// The items of an open pop-up menu as MenuProbe.h describes them; empty when it cannot be read.
std::string ReadPopupMenu(HWND menuWindow);
// The system menu of a window of another process, described the same way.
std::string ReadSystemMenu(HWND window);
// Feeds plhRunMenuCommand inside the window's process 1000 bad commands (MenuProbe.h); "calls=N".
std::string RunBadMenuCommands(HWND window);

}  // namespace e2e
