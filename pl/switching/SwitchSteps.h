// The steps of a switch that belong to other subsystems: what each desktop keeps of its desktop-icon
// layout, screen mode, wallpaper and floating-toolbar place. Each subsystem implements its own
// interface and is set on the switcher by pointer; without one (a null pointer) the switch skips
// that step and its progress rows read as done. Called on the UI thread during a switch.
#pragma once

// The desktop-icon layout of each desktop. Save and Load start the work; Wait ends it.
class IIconLayoutSteps {
 public:
  virtual bool SaveDesktopIcons(int d) = 0;
  virtual bool LoadDesktopIcons(int d) = 0;
  virtual bool WaitForIconCompletion() = 0;

 protected:
  ~IIconLayoutSteps() = default;
};

// The screen mode of each desktop.
class IScreenModeSteps {
 public:
  virtual bool ScreenSettingsInUse() const = 0;
  // apply false: stores the current mode as desktop d's; true: applies d's mode (old: the desktop left).
  virtual bool SetSaveScreenSettings(int d, int old, bool apply) = 0;

 protected:
  ~IScreenModeSteps() = default;
};

// The wallpaper of each desktop.
class IWallpaperSteps {
 public:
  virtual bool SaveWallpaper(int d) = 0;
  virtual bool ApplyWallpaper(int d) = 0;

 protected:
  ~IWallpaperSteps() = default;
};

// The floating toolbar's place on each desktop.
class IToolBarSteps {
 public:
  virtual void RememberToolBarPosition(int d) = 0;
  virtual void RecreateToolBar(int d) = 0;

 protected:
  ~IToolBarSteps() = default;
};
