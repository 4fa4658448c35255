/*
 * Builds and composes the small icons that stand for desktops in the tray, the toolbar and the
 * Arrange tree, and writes their names, tips and hotkey labels. Build fills images_ with one icon
 * per desktop slot and loads the lock, current-desktop and attention overlays. It must run before
 * GetDesktopIcon, which returns null while images_ is empty. GetDesktopIcon copies a desktop's
 * base icon and stacks overlays on it through Merge, which destroys each intermediate handle, so
 * the caller owns only the final icon. Settings and model are held by reference and read afresh on
 * every call.
 */
#include "DesktopIcons.h"
#include <shellapi.h>
#include "SehGuard.h"
#include "plDebug.h"
#include "../resources/resource.h"

namespace {

constexpr int kIconSize = 16;

HIMAGELIST NewImageList() {
  // 24-bit colour with a mask: the art's colours stay exact, transparency comes from the mask.
  return ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 10, 1);
}

HICON LoadSmallIcon(HMODULE module, int id) {
  return static_cast<HICON>(
      LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, kIconSize, kIconSize, LR_DEFAULTCOLOR));
}

// A directory counts as absent, so an IconFile that names a folder falls back to the executable.
bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

CDesktopIcons::CDesktopIcons(const Settings& settings, const CDeskModel& model)
    : settings_(settings), model_(model) {}

void CDesktopIcons::Build(HMODULE module) {
  PL_GUARD_VOID([&] {
    pldLog(4, "Entered CPLMain::BuildDesktopIcons");
    images_.reset(NewImageList());
    char own[MAX_PATH] = "";
    GetModuleFileNameA(module, own, sizeof(own));
    for (int i = 0; i < PL_MAX_DESKTOPS; ++i) {
      const DesktopSettings& desk = settings_.desktops[i];
      // An empty or missing IconFile uses the program's own executable, with the same IconNumber.
      std::string file = !desk.iconFile.empty() && FileExists(desk.iconFile) ? desk.iconFile : own;
      UniqueIcon small;
      // Only the small icon is asked for; the large slot is null.
      ExtractIconExA(file.c_str(), int(desk.iconNumber), nullptr, small.put(), 1);
      // A number the file does not have falls back to the built-in icon of the desktop.
      if (!small) small.reset(LoadSmallIcon(module, IDI_DESKTOP_FIRST + i));
      // The image list keeps its own copy, so the icon is released at the end of each iteration.
      // If the list could not be made, nothing is stored and GetDesktopIcon returns null.
      if (images_) ImageList_AddIcon(images_.get(), small.get());
    }
    lock_.reset(LoadSmallIcon(module, IDI_LOCK));
    currentMarker_.reset(LoadSmallIcon(module, IDI_CURRENT));
    attention_.reset(LoadSmallIcon(module, IDI_ATTENTION));
    pldLog(4, "Leaving CPLMain::BuildDesktopIcons");
  });
}

// Each icon goes into its own one-image list, ImageList_Merge draws top over bottom at offset 0,0,
// and the result is read back as a new icon. All three lists are released on return, and the input
// icons stay untouched.
HICON CDesktopIcons::MergeIcons(HICON bottom, HICON top) {
  return PL_GUARD(static_cast<HICON>(nullptr), [&]() -> HICON {
    UniqueImageList lower(NewImageList());
    if (!lower) {
      pldLog(1, "CPLMain::MergeIcons: Failed to create ImageList object for hBottomIcon(%X)", unsigned(UINT_PTR(bottom)));
      return nullptr;
    }
    UniqueImageList upper(NewImageList());
    if (!upper) {
      pldLog(1, "CPLMain::MergeIcons: Failed to create ImageList object for hTopIcon(%X)", unsigned(UINT_PTR(top)));
      return nullptr;
    }
    ImageList_AddIcon(lower.get(), bottom);
    ImageList_AddIcon(upper.get(), top);
    UniqueImageList both(ImageList_Merge(lower.get(), 0, upper.get(), 0, 0, 0));
    return both ? ImageList_GetIcon(both.get(), 0, ILD_NORMAL) : nullptr;
  });
}

// On success, composed is destroyed and the merged icon takes its place. On any failure, composed
// is returned unchanged, so a chain of overlays never loses its icon.
HICON CDesktopIcons::Merge(HICON composed, HICON overlay) {
  if (!composed || !overlay) return composed;
  HICON merged = MergeIcons(composed, overlay);
  if (!merged) return composed;  // the icon goes on without this overlay
  DestroyIcon(composed);
  return merged;
}

bool CDesktopIcons::AnyAttention() const {
  for (int i = 0; i < PL_MAX_DESKTOPS; ++i)
    if (ShowsAttention(i)) return true;
  return false;
}

// Example, extended tray with tray controls, desktop 2 current and locked: the base icon, then the
// lock, then the current marker, then attention only if desktop 2 itself shows some. In compact
// mode on the current desktop: the lock, then attention if any desktop has some, and no marker.
HICON CDesktopIcons::GetDesktopIcon(int desktop, int current, bool extended, IconForm form) const {
  return PL_GUARD(static_cast<HICON>(nullptr), [&]() -> HICON {
    if (!images_ || !CDeskModel::ValidDesktop(desktop)) return nullptr;
    HICON icon = ImageList_GetIcon(images_.get(), desktop, ILD_NORMAL);
    if (!settings_.desktops[desktop].password.empty()) icon = Merge(icon, lock_.get());
    if (form == IconForm::Plain) return icon;
    bool trayControls = settings_.global.showTrayControls;
    if (desktop == current && form == IconForm::Tray && trayControls) {
      if (!extended) return AnyAttention() ? Merge(icon, attention_.get()) : icon;
      icon = Merge(icon, currentMarker_.get());
    }
    // In compact mode, and for tray icons without tray controls, one icon stands for all desktops,
    // so attention on any desktop is shown on it.
    bool anyDesktop = !extended || (form == IconForm::Tray && !trayControls);
    bool attention = anyDesktop ? AnyAttention() : ShowsAttention(desktop);
    if (attention) icon = Merge(icon, attention_.get());
    return icon;
  });
}

std::string CDesktopIcons::GetDesktopName(int desktop) const {
  if (desktop == PL_GLOBAL_DESKTOP) return "Global";
  if (desktop == PL_STARTUP_SLOT) return "Hidden";
  if (!CDeskModel::ValidDesktop(desktop)) return std::string();
  return settings_.desktops[desktop].title;
}

// The leading tab right-aligns the hotkey in menus; GetDesktopTip removes it with substr(1).
std::string CDesktopIcons::HotKeySuffix(int desktop) const {
  if (!settings_.global.enableHotKeys || !CDeskModel::ValidDesktop(desktop)) return std::string();
  const PlHotKey& key = settings_.desktops[desktop].switchHotKey;
  return key.IsSet() ? "\t" + GetHotKeyName(key) : std::string();
}

std::string CDesktopIcons::GetDesktopTip(int desktop) const {
  std::string tip = GetDesktopName(desktop);
  std::string hotKey = HotKeySuffix(desktop);
  // The tip is built as the name, then the hotkey text in brackets, then the attention note, each
  // part only when present.
  if (!hotKey.empty()) tip += " (" + hotKey.substr(1) + ")";
  if (ShowsAttention(desktop)) tip += " (Popups waiting)";
  return tip;
}

std::string CDesktopIcons::GetArrangeLabel(LabelForm form) const {
  std::string label = "Arrange";
  const PlHotKey& key = settings_.global.arrangeHotKey;
  if (!settings_.global.enableHotKeys || !key.IsSet()) return label;
  std::string text = GetHotKeyName(key);
  if (text.empty()) return label;
  // Tooltip form: "Arrange (hotkey)"; menu form: "Arrange..." with the hotkey after a tab. Without
  // hotkeys, or with an empty key name, plain "Arrange".
  return form == LabelForm::Tooltip ? label + " (" + text + ")" : label + "...\t" + text;
}
