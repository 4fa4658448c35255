// CAppearanceSteps: the switch's appearance steps carried out by their components: the display
// mode and wallpaper of each desktop and the floating toolbar's place. Desktop icons are not
// among them yet (their steps keep the switcher's defaults). UI thread only.
#pragma once
#include "PLDeskBar.h"
#include "PLScreenSettings.h"
#include "PLWallpaper.h"
#include "Switcher.h"

class CAppearanceSteps : public IDesktopAppearance {
 public:
  CAppearanceSteps(CPLScreenSettings& screen, CPLWallpaper& wallpaper, CPLDeskBar& toolBar)
      : screen_(screen), wallpaper_(wallpaper), toolBar_(toolBar) {}

  bool ScreenSettingsInUse() const override { return screen_.InUse(); }
  bool SetSaveScreenSettings(int d, int other, bool apply) override {
    return screen_.SetSaveScreenSettings(d, other, apply);
  }
  void RememberToolBarPosition(int d) override { toolBar_.SaveToolBarPosition(d); }
  void RecreateToolBar(int) override { toolBar_.FollowDesktop(); }
  bool SaveWallpaper(int d) override { return wallpaper_.SaveDesktopWallpaper(d); }
  bool ApplyWallpaper(int d) override { return wallpaper_.SetDesktopWallpaper(d); }

 private:
  CPLScreenSettings& screen_;
  CPLWallpaper& wallpaper_;
  CPLDeskBar& toolBar_;
};
