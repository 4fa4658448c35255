// ISwitchRequests: asking for a desktop switch. Implemented by CSwitcher; the tray, the hotkeys
// and later the toolbar and the Arrange window receive it. UI thread only.
#pragma once

class ISwitchRequests {
 public:
  // False when the switch did not happen (already running, invalid target, a password refused).
  virtual bool SwitchToDesktop(int target, bool checkPasswords) = 0;

 protected:
  ~ISwitchRequests() = default;
};
