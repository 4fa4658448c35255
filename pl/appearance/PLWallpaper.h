// CPLWallpaper: each desktop's own wallpaper. When a desktop is left, the wallpaper in force is
// copied into the Wallpaper folder of the installation ("Desktop<n><extension>") and that copy
// becomes the desktop's record (Wallpaper / WallpaperStyle of its settings); when a desktop is
// entered its record is applied, or the wallpaper found at start-up when it has none. Applies
// through the Active Desktop object and falls back to SystemParametersInfo where the object lacks
// the methods. UI thread only; every failure is logged and returned as false, a wallpaper that
// cannot be set shows the silenceable warning; faults are caught and logged.
#pragma once
#include <windows.h>
#include <string>
#include "Settings.h"
#include "SwitchSteps.h"

struct WallpaperRecord {
  std::string path;  // "(None)" or empty: nothing recorded
  DWORD style = 0;   // 0 centre, 1 tile, 2 stretch
};

// "<folder>\Desktop<desktop + 1><extension of the file name part of source>".
std::string WallpaperCopyName(const std::string& folder, int desktop, const std::string& source);
// True for an empty path or "(None)".
bool NoWallpaper(const std::string& path);

class CPLWallpaper : public IWallpaperSteps {
 public:
  explicit CPLWallpaper(Settings& settings) : settings_(settings) {}

  // The owner and window icon of the warning boxes.
  void SetOwner(HWND owner, HICON icon) {
    owner_ = owner;
    icon_ = icon;
  }
  bool Enabled() const { return settings_.global.enableWallpaper; }

  bool GetSystemWallpaper(WallpaperRecord& out);
  bool SaveDesktopWallpaper(int desktop);
  bool SetDesktopWallpaper(int desktop);
  bool SetSystemWallpaper(const WallpaperRecord& record);
  // The switch's steps: leaving a desktop keeps its wallpaper, entering one applies its own.
  bool SaveWallpaper(int desktop) override { return SaveDesktopWallpaper(desktop); }
  bool ApplyWallpaper(int desktop) override { return SetDesktopWallpaper(desktop); }

  // Start-up: remember the wallpaper in force. Shutdown: put it back.
  void RememberStartupWallpaper();
  bool RestoreStartupWallpaper() { return SetSystemWallpaper(startup_); }
  const WallpaperRecord& StartupWallpaper() const { return startup_; }

 private:
  enum class Applied { Done, Failed, NotAvailable };
  Applied SetThroughActiveDesktop(const WallpaperRecord& wanted);
  bool SetThroughSystemParameters(const std::string& path);
  void Warn(const char* valueName, const char* text);

  Settings& settings_;
  WallpaperRecord startup_;
  HWND owner_ = nullptr;
  HICON icon_ = nullptr;
};
