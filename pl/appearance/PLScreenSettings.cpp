/*
 * Keeps one display mode per desktop and moves the screen between them. Record maps a slot to its
 * ScreenMode: desktops 0 to PL_MAX_DESKTOPS-1 into their settings, the start-up slot into
 * startup_, anything else to null. SetSaveScreenSettings plays two roles in a switch. With apply
 * false it copies the mode in force into the leaving desktop's record; with apply true it hands
 * the entering desktop's record to ChangeDisplaySettingsA. While the feature is off, both roles do
 * nothing and succeed.
 */
#include "PLScreenSettings.h"
#include "SehGuard.h"
#include "plDebug.h"

ScreenMode* CPLScreenSettings::Record(int slot) {
  if (slot >= 0 && slot < PL_MAX_DESKTOPS) return &settings_.desktops[slot].screen;
  return slot == PL_STARTUP_SLOT ? &startup_ : nullptr;
}

bool CPLScreenSettings::SetSaveScreenSettings(int desktop, int other, bool apply) {
  pldLog(4, "Entered CPLMain::SetSaveScreenSettings(%d, %d, %d)", desktop, other, int(apply));
  // Off counts as success, so a desktop switch is not held up by a feature that is not in use.
  if (!InUse()) {
    pldLog(4, "Leaving CPLMain::SetSaveScreenSettings=TRUE (not enabled)");
    return true;
  }
  // false is the value PL_GUARD answers with when the body does not return normally.
  return PL_GUARD(false, [&]() -> bool {
    ScreenMode* record = Record(desktop);
    if (!record) {
      pldLog(4, "Leaving CPLMain::SetSaveScreenSettings=FALSE (Invalid desktop)");
      return false;
    }
    if (!apply) {
      DEVMODEA mode{};
      mode.dmSize = sizeof(mode);
      if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        pldLog(4, "Leaving CPLMain::SetSaveScreenSettings=FALSE (EnumDisplaySettings Failed)");
        return false;
      }
      *record = ScreenMode{mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFlags,
                           mode.dmDisplayFrequency};
      pldLog(3, "CPLMain::SetSaveScreenSettings: Saved settings for desktop %d. BitDepth=%d, Width=%d, Height=%d, "
             "Flags=%d, Frequency=%d", desktop, int(record->bitDepth), int(record->width), int(record->height),
             int(record->flags), int(record->frequency));
      pldLog(4, "Leaving CPLMain::SetSaveScreenSettings=TRUE");
      return true;
    }
    // A record with no depth, width or height was never saved, so there is nothing to apply and
    // the switch goes on.
    if (!record->bitDepth || !record->width || !record->height) {
      pldLog(4, "Leaving CPLMain::SetSaveScreenSettings=TRUE (No screen information)");
      return true;
    }
    const ScreenMode* otherRecord = Record(other);
    // When the desktop being left had the same mode, the screen already shows it and the mode
    // change is skipped. An invalid other slot gives null, and the mode is then applied.
    if (otherRecord && *otherRecord == *record) {
      pldLog(4, "Leaving CPLMain::SetSaveScreenSettings (Identical screen settings)");
      return true;
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    // ChangeDisplaySettingsA reads only the members named in dmFields, so all five recorded values
    // are named.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    mode.dmBitsPerPel = record->bitDepth;
    mode.dmPelsWidth = record->width;
    mode.dmPelsHeight = record->height;
    mode.dmDisplayFlags = record->flags;
    mode.dmDisplayFrequency = record->frequency;
    // CDS_UPDATEREGISTRY also stores the mode as the user's setting, not only for this session.
    LONG response = ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY);
    if (response != DISP_CHANGE_SUCCESSFUL) {
      pldLog(1, "Leaving CPLMain::SetSaveScreenSettings=FALSE (ChangeDisplaySettings failed, response %d)",
             int(response));
      return false;
    }
    pldLog(1, "Set settings for desktop %d. BitDepth=%d, Width=%d, Height=%d, Flags=%d, Frequency=%d", desktop,
           int(record->bitDepth), int(record->width), int(record->height), int(record->flags),
           int(record->frequency));
    return true;
  });
}
