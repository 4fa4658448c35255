/*
 * Reads, saves and applies desktop wallpapers. GetSystemWallpaper reads the wallpaper in force,
 * first from the Active Desktop object and then from the registry or SystemParametersInfoA.
 * SaveDesktopWallpaper copies that picture into the installation's Wallpaper folder and records
 * the copy in the desktop's settings. SetSystemWallpaper compares the wanted record with the one
 * in force and, only when they differ, applies it through SetThroughActiveDesktop. It falls back
 * to SetThroughSystemParameters when the object is missing or unimplemented. startup_ holds the
 * wallpaper read by RememberStartupWallpaper and is used for any desktop without one.
 */
#include "PLWallpaper.h"
#include <wininet.h>  // before shlobj.h: the Active Desktop declarations need it
#include <shlobj.h>
#include <string.h>
#include "Reg.h"
#include "SehGuard.h"
#include "TcxMsgBox.h"
#include "framework/Handles.h"
#include "plDebug.h"

namespace {

constexpr const char* kNone = "(None)";
constexpr const char* kWarningCaption = "Plurana - Wallpaper";
constexpr const char* kFailureText =
    "Plurana was unable to set the desktop wallpaper. The wallpaper may be corrupt or in an unsupported format.";
constexpr const char* kOptionsFailureText = "Plurana was unable to set desktop wallpaper options.";

// An empty pointer means no Active Desktop object could be created; callers then use the old
// method.
ComPtr<IActiveDesktop> ActiveDesktop() {
  ComPtr<IActiveDesktop> desktop;
  if (FAILED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                              desktop.put_void())))
    desktop.reset();
  return desktop;
}

// A picture file the old method can show: it opens for reading, and a bitmap loads as one.
bool Readable(const std::string& path) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const char* dot = strrchr(path.c_str(), '.');
  // Only .bmp files are test-loaded; the compare is case-insensitive, so ".BMP" counts too. Any
  // other file that opens counts as readable.
  if (!dot || lstrcmpiA(dot, ".bmp") != 0) return true;
  UniqueGdi bitmap(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  return bool(bitmap);
}

}  // namespace

bool NoWallpaper(const std::string& path) { return path.empty() || path == kNone; }

// Example: folder "C:\P\Wallpaper", desktop 2 and source "D:\pics\sea.jpg" give
// "C:\P\Wallpaper\Desktop3.jpg". A file name without a dot gives "C:\P\Wallpaper\Desktop3". The
// dot is looked for only after the last slash, so a dot in a folder name is ignored.
std::string WallpaperCopyName(const std::string& folder, int desktop, const std::string& source) {
  size_t slash = source.find_last_of("\\/");
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  return folder + "\\Desktop" + std::to_string(desktop + 1) + extension;
}

// out.style is written only on the Active Desktop path; the fallbacks leave whatever style the
// caller put there.
bool CPLWallpaper::GetSystemWallpaper(WallpaperRecord& out) {
  return PL_GUARD(false, [&]() -> bool {
    if (ComPtr<IActiveDesktop> desktop = ActiveDesktop()) {
      WCHAR wide[MAX_PATH] = {};
      // Twice MAX_PATH bytes leaves room for an ANSI code page that needs two bytes per character.
      char path[MAX_PATH * 2] = {};
      WALLPAPEROPT options{};
      options.dwSize = sizeof(options);
      if (FAILED(desktop->GetWallpaper(wide, MAX_PATH, 0))) {
        pldLog(1, "CPLMain::GetSystemWallpaper: Failed to retrieve system wallpaper");
      } else if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof(path), nullptr, nullptr)) {
        pldLog(1, "CPLMain::GetSystemWallpaper: Failed to convert wallpaper string");
      } else if (FAILED(desktop->GetWallpaperOptions(&options, 0))) {
        pldLog(1, "CPLMain::GetSystemWallpaper: Failed to retrieve system wallpaper options");
      } else {
        out.path = path;
        out.style = options.dwStyle;
        return true;
      }
    }
    // Without a working Active Desktop object: the system's stored value, which another program may
    // have changed (this process's SystemParametersInfo may answer from a cache). The style stays.
    std::string stored;
    CReg desktopKey("Control Panel\\Desktop", HKEY_CURRENT_USER, KEY_READ, CReg::Missing::Fail);
    if (desktopKey.IsOpen() && desktopKey.ReadString("Wallpaper", stored, nullptr)) {
      out.path = stored;
      return true;
    }
    char path[MAX_PATH + 1] = {};
    if (SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0)) {
      out.path = path;
      return true;
    }
    pldLog(1, "CPLMain::GetSystemWallpaper: Failed to retrieve wallpaper using fallback method");
    return false;
  });
}

// Cleared first, so a failed read leaves an empty record, which SetSystemWallpaper treats as no
// wallpaper.
void CPLWallpaper::RememberStartupWallpaper() {
  startup_ = WallpaperRecord{};
  GetSystemWallpaper(startup_);
  pldLog(3, "CPLMain::OnCreate: Start-up wallpaper %s (style %lu)", startup_.path.c_str(), startup_.style);
}

bool CPLWallpaper::SaveDesktopWallpaper(int desktop) {
  pldLog(4, "Entered CPLMain::SaveDesktopWallpaper(%d)", desktop);
  bool ok = PL_GUARD(false, [&]() -> bool {
    if (desktop < 0 || desktop >= PL_MAX_DESKTOPS) return false;
    DesktopSettings& record = settings_.desktops[desktop];
    WallpaperRecord current;
    // Preset to the recorded style, because the fallback read paths do not report one.
    current.style = record.wallpaperStyle;
    if (!GetSystemWallpaper(current)) {
      pldLog(1, "CPLMain::SaveDesktopWallpaper: Failed to get wallpaper");
      return false;
    }
    // An empty or "(None)" wallpaper is recorded as it is, and nothing is copied.
    if (NoWallpaper(current.path)) {
      pldLog(3, "CPLMain::SaveDesktopWallpaper: No wallpaper set");
      record.wallpaper = current.path;
      record.wallpaperStyle = current.style;
      return true;
    }
    char full[MAX_PATH + 1] = {};
    char* filePart = nullptr;
    // filePart points at the file name inside full. A length of the buffer size or more means the
    // path did not fit.
    DWORD length = GetFullPathNameA(current.path.c_str(), sizeof(full), full, &filePart);
    if (length == 0 || length >= sizeof(full) || !filePart) {
      pldLog(1, "CPLMain::SaveDesktopWallpaper: Failed to extract filename from wallpaper %s", current.path.c_str());
      return false;
    }
    std::string installDir;
    CReg root(PL_REG_ROOT);
    if (!root.ReadString("InstallDir", installDir) || installDir.empty()) {
      pldLog(1, "CPLMain::SaveDesktopWallpaper: Failed to get install dir");
      return false;
    }
    std::string folder = installDir + "\\Wallpaper";
    // The result is not checked: an existing folder is the usual case, and a folder that cannot be
    // made shows up as a failed copy.
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string copy = WallpaperCopyName(folder, desktop, filePart);
    // When the wallpaper in force already is this desktop's copy, the file would be copied onto
    // itself, so the copy is skipped. This happens when a desktop is entered and left again
    // unchanged.
    if (lstrcmpiA(full, copy.c_str()) != 0) {
      pldLog(3, "CPLMain::SaveDesktopWallpaper: Saving wallpaper for %s as %s", full, copy.c_str());
      if (!CopyFileA(full, copy.c_str(), FALSE)) {
        pldLog(1, "CPLMain::SaveDesktopWallpaper: Failed to copy %s to %s", full, copy.c_str());
        return false;
      }
    }
    record.wallpaper = copy;
    record.wallpaperStyle = current.style;
    return true;
  });
  pldLog(4, "Leaving CPLMain::SaveDesktopWallpaper=%s", ok ? "TRUE" : "FALSE");
  return ok;
}

bool CPLWallpaper::SetDesktopWallpaper(int desktop) {
  pldLog(4, "Entered CPLMain::SetDesktopWallpaper(%d)", desktop);
  if (!Enabled()) {
    pldLog(4, "Leaving CPLMain::SetDesktopWallpaper=TRUE (not enabled)");
    return true;
  }
  if (desktop < 0 || desktop >= PL_MAX_DESKTOPS) return false;
  const DesktopSettings& d = settings_.desktops[desktop];
  // Goes through SetSystemWallpaper, so an empty record brings back the start-up wallpaper and an
  // unchanged one is not applied again.
  return SetSystemWallpaper(WallpaperRecord{d.wallpaper, d.wallpaperStyle});
}

void CPLWallpaper::Warn(const char* valueName, const char* text) {
  ShowSilenceableWarning(owner_, icon_, valueName, kWarningCaption, IDI_EXCLAMATION, text,
                         {{"OK", TcxMsgBox::Default | TcxMsgBox::Escape}});
}

// NotAvailable sends the caller to the old method. Failed means the object refused and a warning
// was already shown, so the old method is not tried.
CPLWallpaper::Applied CPLWallpaper::SetThroughActiveDesktop(const WallpaperRecord& wanted) {
  ComPtr<IActiveDesktop> desktop = ActiveDesktop();
  if (!desktop) return Applied::NotAvailable;
  WCHAR wide[MAX_PATH] = {};
  // A path that cannot be converted is also left to the old method, which takes the ANSI path
  // directly.
  if (!MultiByteToWideChar(CP_ACP, 0, wanted.path.c_str(), -1, wide, MAX_PATH)) return Applied::NotAvailable;
  HRESULT hr = desktop->SetWallpaper(wide, 0);
  // An object that lacks the methods (Wine's) is no object: the old method takes over.
  if (hr == E_NOTIMPL) return Applied::NotAvailable;
  if (FAILED(hr)) {
    Warn("ShowWallpaperFailureWarning", kFailureText);
    return Applied::Failed;
  }
  WALLPAPEROPT options{};
  options.dwSize = sizeof(options);
  options.dwStyle = wanted.style;
  if (FAILED(desktop->SetWallpaperOptions(&options, 0))) {
    Warn("ShowWallpaperOptionsFailureWarning", kOptionsFailureText);
    return Applied::Failed;
  }
  // Nothing shows on the desktop until ApplyChanges; a failure here gives no warning.
  return SUCCEEDED(desktop->ApplyChanges(AD_APPLY_ALL)) ? Applied::Done : Applied::Failed;
}

// The style is not applied on this path.
bool CPLWallpaper::SetThroughSystemParameters(const std::string& path) {
  // The old method takes any path without looking at it: a missing or damaged picture would leave
  // a blank desktop and count as set.
  if (!path.empty() && !Readable(path)) {
    // An empty path is passed on unchecked, since it asks the old method to remove the wallpaper.
    pldLog(1, "CPLMain::SetSystemWallpaper: Wallpaper %s cannot be read", path.c_str());
    Warn("ShowWallpaperFailureWarning", kFailureText);
    return false;
  }
  // SPIF_UPDATEINIFILE stores the value in the user profile, and SPIF_SENDWININICHANGE tells the
  // other windows of the change.
  if (!SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                             SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE)) {
    pldLog(1, "CPLMain::SetSystemWallpaper: Failed to set wallpaper using old method");
    Warn("ShowWallpaperFailureWarning", kFailureText);
    return false;
  }
  return true;
}

bool CPLWallpaper::SetSystemWallpaper(const WallpaperRecord& record) {
  pldLog(4, "Entered CPLMain::SetSystemWallpaper(%s, %lu)", record.path.c_str(), record.style);
  if (!Enabled()) {
    pldLog(4, "Leaving CPLMain::SetSystemWallpaper=TRUE (not enabled)");
    return true;
  }
  bool ok = PL_GUARD(false, [&]() -> bool {
    // A record without a wallpaper means the start-up wallpaper. A start-up "(None)" becomes an
    // empty path, which removes the wallpaper.
    WallpaperRecord wanted = NoWallpaper(record.path) ? startup_ : record;
    if (wanted.path == kNone) wanted.path.clear();
    WallpaperRecord current;
    // Preset so that a read through the fallbacks, which keep the style, compares equal on the
    // path alone.
    current.style = wanted.style;  // the old method does not report a style
    // A failed read is only logged; the wallpaper is still applied.
    if (!GetSystemWallpaper(current))
      pldLog(1, "CPLMain::SetSystemWallpaper: GetSystemWallpaper failed");
    else if (current.path == wanted.path && current.style == wanted.style) {
      pldLog(4, "Leaving CPLMain::SetSystemWallpaper=TRUE (Wallpaper already set)");
      return true;
    }
    switch (SetThroughActiveDesktop(wanted)) {
      case Applied::Done: return true;
      case Applied::Failed: return false;
      case Applied::NotAvailable: return SetThroughSystemParameters(wanted.path);
    }
    // Every Applied value returns inside the switch; this line only satisfies the compiler.
    return false;
  });
  pldLog(4, "Leaving CPLMain::SetSystemWallpaper=%s", ok ? "TRUE" : "FALSE");
  return ok;
}
