// CTray: the notification-area icons of pl.exe. Owns the icon set on screen (default, compact or
// extended, always the one the settings ask for), the attention state of the desktops with the
// blink timer, the mouse input of the icons and the control menu with its commands. UI thread
// only (the requests reach the shell from CTraySender's thread, in order); a failing
// Shell_NotifyIcon is ignored, faults are caught and logged and leave the set as it was.
#pragma once
#include <windows.h>
#include <string>
#include "DesktopIcons.h"
#include "DeskModel.h"
#include "Settings.h"
#include "Signal.h"
#include "SwitchRequests.h"
#include "ToolBarMenu.h"
#include "UiState.h"
#include "TimerIds.h"  // PL_TIMER_BLINK drives OnBlinkTimer
#include "TraySender.h"

// Tray icon identifiers (also the icon resources they show, where they show one).
class CWindow;

enum TrayIconId : UINT {
  TRAY_DEFAULT = 100,
  TRAY_DESKTOP_FIRST = 101,  // 101-109 (compact: 101 is the current desktop)
  TRAY_PREV = 141,
  TRAY_NEXT = 142,
  TRAY_ARRANGE = 218,
};

class CTray {
 public:
  // main: the window that owns the icons and receives their messages; settingsApplied is emitted
  // after the control menu changed a setting.
  CTray(Settings& settings, CDeskModel& model, CDesktopIcons& icons, const CWindow& main, CUiState& ui,
        ISwitchRequests& switcher, CSignal<>& settingsApplied);

  void SetToolBar(IToolBarMenu* toolBar) { toolBar_ = toolBar; }
  // What the icons and the menu open; desktop page -1: the first page.
  CSignal<> arrangeRequested;
  CSignal<int> optionsRequested;
  CSignal<> pagerInfoRequested;
  CSignal<> helpRequested;
  // A blinking desktop's phase changed (its icons show or hide the attention marker for now).
  CSignal<int> blinkChanged;

  void AddTrayIcons();
  void RemoveTrayIcons();
  // Takes every icon the tray may show off and adds the set the settings ask for now (after the
  // number of desktops, titles, hotkeys or the tray settings changed).
  void RefreshTrayIcons();
  void AddDefaultTrayIcon(int desktop);
  void ModifyDefaultTrayIcon(int desktop);
  void RemoveDefaultTrayIcon();
  void AddCompactTrayIcons(int current);
  void RemoveCompactTrayIcons();
  void AddExpandedTrayIcons(int count, int current);
  void RemoveExpandedTrayIcons(int count);

  void OnDesktopSwitch(int from, int to);
  // The model's attention flag of desktop changed: blink its icon while pop-ups wait.
  void OnAttentionChanged(int desktop, bool on);
  void OnBlinkTimer();
  void SetShowTrayControls(bool on, bool apply);
  void SetControlMode(DWORD mode, bool apply);

  // WM_USER + 2000: wParam icon identifier, lParam mouse message.
  void OnTrayCallback(WPARAM id, LPARAM mouseMessage);
  void OnLButtonDown(UINT id);
  void OnLButtonDblClk(UINT id);
  void OnRButtonDown(UINT id);
  void ShowControlMenu(UINT clicked, bool fromTray);
  // Commands of the control menu; false for a command that is not one of them.
  bool OnCommand(UINT id);

 private:
  // Queues the request; the icon (or the one loaded from resource) goes with it.
  void Notify(DWORD action, UINT id, UniqueIcon icon, UINT resource, const std::string* tip);
  void AddWithIcon(UINT id, HICON icon, const std::string& tip);
  void ModifyWithIcon(UINT id, HICON icon, const std::string& tip);
  void ModifyResource(UINT id, UINT resource, const std::string& tip);
  void AddResource(UINT id, const std::string& tip);
  void ModifyTip(UINT id, const std::string& tip);
  void Delete(UINT id);
  void RebuildDesktopIcon(int desktop);
  void StepDesktop(int step);
  void StepWithArrow(UINT id, UINT pressed, int step);
  int Wrap(int d) const;
  bool ExtendedShown() const { return settings_.global.showTrayControls && settings_.global.controlMode == 1; }
  bool IsXp() const { return model_.Platform() == 5; }
  HWND Owner() const;

  Settings& settings_;
  CDeskModel& model_;
  CDesktopIcons& icons_;
  const CWindow& main_;
  CUiState& ui_;
  ISwitchRequests& switcher_;
  CSignal<>& settingsApplied_;
  IToolBarMenu* toolBar_ = nullptr;
  unsigned attentionCount_ = 0;               // desktops whose attention is requested
  bool requested_[PL_MAX_DESKTOPS] = {};
  bool blinkPhase_[PL_MAX_DESKTOPS] = {};
  CTraySender sender_;
};
