// CPLScreenSettings: each desktop's own display mode (bits per pixel, width, height, flags,
// frequency). Records the mode in force into a desktop's record when it is left and applies the
// entering desktop's record with ChangeDisplaySettings; slot 10 holds the mode found at start-up,
// put back at shutdown. Records of desktops 0-8 live in their settings (Screen* values). UI thread
// only; failures are logged and returned as false (a mode the display refuses changes nothing).
#pragma once
#include <windows.h>
#include "Settings.h"
#include "SwitchSteps.h"

class CPLScreenSettings : public IScreenModeSteps {
 public:
  CPLScreenSettings(Settings& settings, const int& platform) : settings_(settings), platform_(platform) {}

  // Display modes are kept per desktop: EnableScreenSettings on and not Windows NT 4.
  bool InUse() const { return settings_.global.enableScreenSettings && platform_ != 3; }
  // apply = false: record the mode in force as desktop's. apply = true: apply desktop's record
  // unless it is empty or equals other's record.
  bool SetSaveScreenSettings(int desktop, int other, bool apply) override;
  bool ScreenSettingsInUse() const override { return InUse(); }

 private:
  ScreenMode* Record(int slot);  // desktops 0-8 and the start-up slot 10; null for others

  Settings& settings_;
  const int& platform_;
  ScreenMode startup_;
};
