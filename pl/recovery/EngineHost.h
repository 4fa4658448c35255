// IEngineHost: what the protocol, recovery and start-up components need from the main window
// (CPLMain). The work of subsystems that are not there yet (tray, control menus, roll-up, desktop
// icons, recovery timers) defaults to doing nothing. UI thread only.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class IEngineHost {
 public:
  virtual HWND MainWindow() const = 0;
  virtual void OnHotKey(int id) = 0;
  virtual bool VerifyDesktopPassword(int d) = 0;
  virtual int ShowMessage(const char* text, const char* caption, UINT flags) = 0;
  virtual void Shutdown(bool showAll) = 0;
  virtual bool InMenu() const = 0;
  virtual void SetInMenu(bool on) = 0;
  virtual void OnWindowActivation(UINT code, HWND w) = 0;  // EXT_WINDOW_ACTIVATED / DEACTIVATED

  virtual void SetDesktopAttention(int /*d*/, bool /*on*/) {}
  virtual void ShowControlMenu(int /*desktop: -1 for none in particular*/) {}
  virtual void RollUpWindow(HWND) {}
  virtual void RollDownWindow(HWND) {}
  virtual void ScheduleRecovery(UINT /*one-shot timer 110, 111 or 112*/) {}
  virtual bool SaveIconLayout() { return false; }  // the current desktop's
  virtual bool LoadIconLayout() { return false; }
  virtual bool IsGlobalIcon(const std::string&) { return false; }
  virtual void MoveCopyIconToDesktop(bool /*move*/, const std::string& /*name*/, int /*target*/, int /*source*/) {}
  virtual void PositionIconOnAllDesktops(const std::vector<std::string>&) {}
  virtual void RemoveIconsFromCurrentDesktop(const std::vector<std::string>&) {}

 protected:
  ~IEngineHost() = default;
};

