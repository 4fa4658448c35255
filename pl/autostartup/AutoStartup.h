// CAutoStartup: the start-up pass that starts the shortcuts of the AutoStartup folders on their
// desktops ("Desktop N", "Global", "Hidden"; the same folders of all users afterwards) through the
// slots, with the monitor dialog that shows every program's progress. Runs once, in the main
// window's creation; the slots' timers carry on from there. UI thread; failures land in the
// monitor's rows and the log and never stop the other shortcuts.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "AutoStartupSlots.h"
#include "PLAutoStartupMonitor.h"
#include "Settings.h"

class CAutoStartup {
 public:
  CAutoStartup(CAutoStartupSlots& slots, Settings& settings, HICON windowIcon)
      : slots_(slots), settings_(settings), windowIcon_(windowIcon) {}
  ~CAutoStartup();

  // True while the user holds Shift down: AutoStartup is skipped.
  static bool ShiftHeld();

  // Starts everything below `base`; the monitor is owned by `owner`.
  void Startup(const std::string& base, HWND owner);
  void DesktopStartup(const std::vector<std::string>& shortcuts, int d);
  // Appends "folder\name" for every match of folder\pattern, in the order found.
  static bool EnumerateDirectory(const std::string& folder, const char* pattern, std::vector<std::string>& out);

  // Ends an open box of the monitor (the program is asked to close meanwhile): true when there was
  // one.
  bool EndOpenBox() { return monitor_ && monitor_->EndOpenBox(); }
  // Shutdown: the monitor goes; the slots report nowhere from then on.
  void DestroyMonitor();

 private:
  void StartFolders(const std::string& base);

  CAutoStartupSlots& slots_;
  Settings& settings_;
  HICON windowIcon_;
  std::unique_ptr<CPLAutoStartupMonitor> monitor_;
};
