// IToolBarMenu: what the control menu shows and does for the floating toolbar. Set on CTray by
// pointer; without a toolbar the menu shows it hidden and its commands do nothing. UI thread.
#pragma once
#include <windows.h>

class IToolBarMenu {
 public:
  virtual bool ToolBarVisible() const = 0;
  virtual bool ToolBarVertical() const = 0;
  virtual void OnToolBarCommand(UINT id) = 0;  // ID_TOOLBAR_* of the control menu

 protected:
  ~IToolBarMenu() = default;
};
