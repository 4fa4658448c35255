// IPasswordCheck: the check made before a protected desktop is entered or left. Implemented by
// CPLDeskPassword; the switcher, the hotkeys, the protocol and recovery receive it. UI thread.
#pragma once

class IPasswordCheck {
 public:
  // True when desktop d has no password or the user typed it; false when the user cancelled.
  virtual bool VerifyDesktopPassword(int d) = 0;

 protected:
  ~IPasswordCheck() = default;
};
