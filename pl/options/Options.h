// COptions: the Options command. Runs the Options dialog over a copy of the settings and applies
// what the user confirmed: the edited values go into the settings, only the values that changed
// are written to the registry, the log and the hooks library follow, and settingsApplied tells
// every component to re-read the settings. The number of desktops is changed through the owner
// (setNumberOfDesktops), which may refuse; the setting then stays as it was. UI thread only.
#pragma once
#include <windows.h>
#include <functional>
#include "OptionsDlg.h"
#include "Settings.h"
#include "Signal.h"

class COptions {
 public:
  COptions(Settings& settings, CSignal<>& settingsApplied, PasswordBoxFn box)
      : settings_(settings), settingsApplied_(settingsApplied), box_(std::move(box)) {}

  std::function<void(int)> setNumberOfDesktops;  // stores the count itself when it agrees
  std::function<void()> help;
  // The switcher's activate-on-switch flag, shown and set as "Maintain focus for each desktop".
  std::function<bool()> maintainFocus;
  std::function<void(bool)> setMaintainFocus;

  // Runs the dialog modally; desktop -1 opens it at the General group.
  void Show(HWND owner, int currentDesktop, int platform, int desktop);
  // Applies an edit of the settings as described above; the settings now in force.
  Settings Apply(const SettingsEdit& edit);
  // Deletes Settings\Warnings: every warning with a "Do not show this message again" box shows again.
  void ResetWarnings();

 private:
  Settings& settings_;
  CSignal<>& settingsApplied_;
  PasswordBoxFn box_;
  bool open_ = false;
};
