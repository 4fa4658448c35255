// CShellWatch: keeps pl.exe working while its surroundings change. Timer 100 looks for a new
// taskbar ("Shell_TrayWnd") and desktop window ("Progman") after the shell restarts: the new
// handles take the old ones' places in the desktops' window lists (keeping them global), the tray
// icons are added again, and the current desktop's style and icon layout are applied again.
// Timers 110-112 (display mode, resume, work area) are one-shot and restarted by every new report,
// so that a burst of reports leads to one reload 500 ms after the last. UI thread only.
#pragma once
#include <windows.h>
#include <functional>
#include "DeskModel.h"
#include "TimerIds.h"
#include "UiState.h"

// What the watch has done when something changed.
struct ShellWatchActions {
  std::function<void()> addTrayIcons;         // the tray icon set of the current settings
  std::function<void()> applyDesktopStyle;    // the current desktop's taskbar and desktop window
  std::function<void()> reloadIcons;          // the current desktop's icon layout, when enabled
  std::function<void()> moveToolBarOnScreen;  // the floating toolbar back inside the screen
};

class CShellWatch {
 public:
  // shellWindow and desktopWindow are the handles the program remembers; the watch updates them.
  CShellWatch(CDeskModel& model, const CUiState& ui, HWND& shellWindow, HWND& desktopWindow, ShellWatchActions actions);

  void SetWindow(HWND main) { main_ = main; }
  void Start();
  void Stop();
  // A new report: (re)starts the one-shot timer 110, 111 or 112.
  void Schedule(UINT_PTR timer);
  // Timers 100 and 110-112; false for other timers.
  bool OnTimer(UINT_PTR id);
  void CheckShell();

 private:
  // Puts the new handle where the old one stood in the window lists of desktops 0-9.
  void ReplaceWindow(HWND old, HWND now);
  void RemoveLeftOverIconName();
  void Period(UINT ms);  // timer 100's period, restarted only when it changes

  CDeskModel& model_;
  const CUiState& ui_;
  HWND& shellWindow_;
  HWND& desktopWindow_;
  ShellWatchActions actions_;
  HWND main_ = nullptr;
  UINT period_ = 0;
};
