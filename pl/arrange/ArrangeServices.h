// What the Arrange window needs from the rest of the program: read access to the desktop model
// and the settings, and the operations it asks for. Moves and copies go through the same path as
// the window messages of other programs, so a window moved from the tree ends up exactly as one
// moved by a message. UI thread only; every member must be set.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "DeskModel.h"
#include "Settings.h"
#include "UiState.h"

struct ArrangeServices {
  ArrangeServices(const CDeskModel& m, const Settings& s, const CUiState& u) : model(m), settings(s), ui(u) {}
  const CDeskModel& model;
  const Settings& settings;
  const CUiState& ui;
  std::function<bool(HWND, int)> moveWindow;         // to desktop 0..N-1 or global (9); false: refused
  std::function<bool(HWND, int)> copyWindow;         // to desktop 0..N-1
  std::function<void(HWND, int)> removeFromDesktop;  // off desktop d; the window stays on the others
  std::function<bool(int)> switchToDesktop;          // with password checks; false: not switched
  std::function<bool(int)> verifyDesktop;            // asks the desktop's password where it has one
  std::function<void(int, const std::string&)> renameDesktop;  // stored, and every view follows
  std::function<bool(HWND)> isPersistentGlobal;
  std::function<bool(HWND, std::string&)> commandLine;
  std::function<void(HWND, int)> showOptions;        // owner; -1: the General group, else that desktop
  std::function<void(HWND)> help;                    // the Arrange help page, owner given
  std::function<void(HWND)> about;
  std::function<void()> exitProgram;                 // called after the window has closed

  // Desktop icons per desktop (only used while settings.global.enableDesktopIcons is on). Slots:
  // desktops 0..N-1, 9 the global set. The changes store the sets and show the current desktop's
  // set again; false: refused or failed.
  std::function<bool(const std::string&, int, bool)> isIconOnDesktop;  // name, slot, exclude global
  std::function<bool(const std::string&, int)> isIconOnOtherDesktop;   // name, slot to skip
  std::function<int(int)> numberOfIcons;
  std::function<bool(int, const std::string&, POINT&)> iconPosition;   // slot, name
  std::function<bool(bool, const std::string&, int, int)> moveCopyIcon;  // move, name, to, from
  std::function<bool(const std::string&, int)> removeIcon;             // name, slot
  std::function<bool(const std::string&, LONG, LONG, int)> positionIconEverywhere;  // name, x, y, slot kept
  std::function<bool()> saveCurrentIcons;            // the screen's layout into the current desktop's set
};
