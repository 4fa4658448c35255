// CIconAppearance: desktop icons per desktop, as the rest of pl.exe sees them. Owns the icon sets,
// the layout on the screen and the icon commands; loads the sets with the settings, records the
// start-up layout and shows desktop 0's set once the hooks run, puts the start-up layout back at
// shutdown, gives the switch its icon steps (save on leaving, restore on entering, each collected
// after the windows) and answers the protocol's icon requests (the context-menu handler's codes).
// Everything is skipped while EnableDesktopIcons is off, except the start-up layout. UI thread
// only; failures are logged and reported as false.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "DeskModel.h"
#include "IconCommands.h"
#include "IconLayout.h"
#include "IconRequests.h"
#include "IconSets.h"
#include "Settings.h"
#include "SwitchSteps.h"

class CIconAppearance : public IIconLayoutSteps, public IIconRequests {
 public:
  CIconAppearance(Settings& settings, const CDeskModel& model, CIconLayout::Ask ask);

  // With the settings: the sets of desktops 0-8 and, when icons are enabled, the global set;
  // a SetupGlobalIcons request rebuilds the global set and is deleted.
  void LoadIconSets();
  void SetEnvironment(const CIconLayout::Environment& env) { layout_.SetEnvironment(env); }
  // Once the hooks run: records the start-up layout (slot 10) and shows desktop 0's set.
  void OnStartup();
  // Before the hooks go: keeps the current desktop's layout and puts the start-up layout back.
  void OnShutdown(int current);
  // The current desktop's set again (display, work-area and resume changes, a new shell).
  bool Reload();
  bool SaveCurrent();
  // For a desktop that goes away: the icons it shows (global ones aside) go to desktop `to`,
  // where it does not show them yet, at the same places. How many moved; 0 while icons per
  // desktop are off.
  size_t MergeDesktop(int from, int to);

  CIconSets& Sets() { return sets_; }
  CIconLayout& Layout() { return layout_; }
  CIconCommands& Commands() { return commands_; }

  // Switch steps.
  bool SaveDesktopIcons(int d) override { return layout_.SaveDesktopIcons(d, false); }
  bool LoadDesktopIcons(int d) override { return layout_.LoadDesktopIcons(d, false); }
  bool WaitForIconCompletion() override { return layout_.WaitForPending(); }

  // The protocol's requests.
  bool SaveIconLayout() override { return SaveCurrent(); }
  bool LoadIconLayout() override { return Reload(); }
  bool IsGlobalIcon(const std::string& name) override { return sets_.IsIconOnDesktop(name, PL_GLOBAL_DESKTOP, true); }
  void MoveCopyIconToDesktop(bool move, const std::string& name, int target, int source) override {
    commands_.MoveCopyIconToDesktop(move, name, target, source, true);
  }
  void PositionIconOnAllDesktops(const std::vector<std::string>& names) override {
    commands_.PositionIconOnAllDesktops(names);
  }
  void RemoveIconsFromCurrentDesktop(const std::vector<std::string>& names) override {
    commands_.RemoveIconsFromCurrentDesktop(names);
  }

 private:
  Settings& settings_;
  const CDeskModel& model_;
  CIconSets sets_;
  CIconLayout layout_;
  CIconCommands commands_;
};
