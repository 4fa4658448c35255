// CDesktopIcons: how a desktop is shown in the controls. Owns the image list of the nine desktop
// icons (from each desktop's IconFile/IconNumber) and the overlay icons (lock, current desktop,
// attention); composes a desktop's icon from them and writes its tip. UI thread only; a failure
// to build an image falls back to the icon without that overlay (logged at level 1).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "DeskModel.h"
#include "Settings.h"
#include "framework/Handles.h"

// Which control an icon is composed for.
enum class IconForm {
  Tray,     // all overlays, the current desktop framed (extended set)
  Toolbar,  // never the current-desktop frame: the toolbar shows it as a pressed button
  Plain,    // the lock overlay only (the Arrange tree)
};

enum class LabelForm { Tooltip, Menu };

class CDesktopIcons {
 public:
  CDesktopIcons(const Settings& settings, const CDeskModel& model);
  CDesktopIcons(const CDesktopIcons&) = delete;
  CDesktopIcons& operator=(const CDesktopIcons&) = delete;

  // (Re)builds the desktop icon list; `module` is the executable whose icons are the defaults.
  void Build(HMODULE module);
  HIMAGELIST ImageList() const { return images_.get(); }

  // A new icon handle (the caller destroys it), or null.
  HICON GetDesktopIcon(int desktop, int current, bool extended, IconForm form) const;
  static HICON MergeIcons(HICON bottom, HICON top);

  std::string GetDesktopTip(int desktop) const;
  std::string GetDesktopName(int desktop) const;
  std::string GetArrangeLabel(LabelForm form) const;
  // Blinking: while hidden, desktop d's attention shows neither in its icons nor in its tip.
  void HideAttention(int d, bool hide) {
    if (CDeskModel::ValidDesktop(d)) attentionHidden_[d] = hide;
  }
  // Desktop d's icons show its attention now (it has some, and no blink hides it).
  bool ShowsAttention(int d) const { return model_.Attention(d) && !attentionHidden_[d]; }

  // "\t" + hotkey text of desktop d's switch hotkey when hotkeys are on and it is set, else "".
  std::string HotKeySuffix(int desktop) const;

 private:
  bool AnyAttention() const;
  static HICON Merge(HICON composed, HICON overlay);  // destroys `composed`

  const Settings& settings_;
  const CDeskModel& model_;
  UniqueImageList images_;
  UniqueIcon lock_, currentMarker_, attention_;
  bool attentionHidden_[PL_MAX_DESKTOPS] = {};
};
