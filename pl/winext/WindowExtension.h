// CWindowExtension: the "Plurana..." entry that the window extension puts into the system menu of
// every other program's window. Menus are private to their process under Wine, so the entry is
// added and removed by the hooks inside each window's process, on requests of the registered
// message: adding is posted without a wait (start-up and switching the extension on), removing
// waits for each window's answer (bounded by WindowTimeout), so that nothing is left behind when
// the hooks go; a window whose process the hooks do not run in is not asked, since it never answers. UI thread of pl.exe only; needs the hooks installed; failures are logged.
#pragma once
#include <windows.h>
#include "DeskModel.h"
#include "Settings.h"
#include "WindowQuery.h"

class CWindowExtension {
 public:
  CWindowExtension(Settings& settings, const CDeskModel& model) : settings_(settings), model_(model) {}

  // add: every window with a system menu gets the entry, when EnableWindowExtension is on; when
  // it is off, entries that an earlier run left behind are taken out instead. !add: the entry is
  // taken out of every window (shutdown, extension switched off).
  void AddRemoveWindowExtension(bool add);
  // Takes the entry out of one window's system menu; FALSE when the window is gone or its process
  // did not answer in time.
  BOOL RemoveSystemMenu(HWND w);
  // Switches the extension on or off at run time (the setting, the hooks' flag and every window).
  void EnableWindowExtension(bool enable);
  // The setting changed elsewhere (Options): switches the extension to match it.
  void FollowSetting();
  // The number of desktops changed: the entries are rebuilt while the extension is on.
  void OnNumberOfDesktopsChanged();

 private:
  void RemoveAll();
  DWORD WaitLimit() const;

  Settings& settings_;
  const CDeskModel& model_;
  bool on_ = false;  // the state the windows were last given
  CHooksChannel hooks_;
};
