// CWindowRoller: rolls another program's window up to its title bar and down again. The height
// before rolling up is kept in the window's property QRW\PL\RollDownHeight, the state in
// QRW\PL\RolledUp (1 up, 0 down), and the title tells how to roll it down. UI thread of pl.exe;
// the window is resized asynchronously and its title set with a bounded wait, so a hung window
// never blocks the program. A window that cannot be rolled (console, no caption, gone) beeps.
#pragma once
#include <windows.h>
#include <string>
#include "Settings.h"

class CWindowRoller {
 public:
  explicit CWindowRoller(const Settings& settings) : settings_(settings) {}

  // true when the window is in the asked state afterwards (also when it was already).
  bool RollWindow(HWND w, bool up);

  // The title a window gets while rolled up, and the one it gets back.
  static std::string RolledUpTitle(const std::string& title, const std::string& hotKeyName);
  static std::string RolledDownTitle(const std::string& title);
  // Outer height of a window of this style whose client area has no height: its caption and
  // frames. 0 when the window has no caption to keep.
  static int CaptionOnlyHeight(DWORD style, DWORD exStyle);

 private:
  bool Fail(const char* why) const;
  void SetTitle(HWND w, const std::string& title) const;

  const Settings& settings_;
};
