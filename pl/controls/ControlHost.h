// IControlHost: what the tray icons and the control menu need from the message-handler window
// (its handle, the in-menu flag, switching, and the windows and toolbar that other components
// own). Implemented by CPLMain; called on the UI thread only.
#pragma once
#include <windows.h>

class IControlHost {
 public:
  virtual HWND MainWindow() const = 0;
  virtual int Platform() const = 0;            // plhGetPlatform code
  virtual bool InMenu() const = 0;             // a menu, the options dialog or the About box is open
  virtual void SetInMenu(bool on) = 0;
  virtual bool SwitchToDesktop(int target, bool checkPasswords) = 0;
  virtual void ShowArrange() = 0;
  virtual void ShowOptions(int desktopPage) = 0;  // -1: the first page
  virtual void ShowPagerInfo() = 0;
  virtual void ShowHelp() = 0;
  // The floating toolbar.
  virtual bool ToolBarVisible() const = 0;
  virtual bool ToolBarVertical() const = 0;
  virtual void RebuildToolBar() = 0;
  virtual void OnToolBarCommand(UINT id) = 0;

 protected:
  ~IControlHost() = default;
};
