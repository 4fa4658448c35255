// Settings: the configuration kept in the registry under Software\Quarrowin\Plurana, as plain data
// with its defaults, read once at start-up (LoadSettings) and written back whole (SaveSettings).
// User-interface thread; a missing or malformed value keeps its default, nothing is reported to the
// user; a caught fault is logged and makes the call return false.
#pragma once
#include "HotKeys.h"
#include "plWire.h"
#include <windows.h>
#include <array>
#include <string>
#include <vector>

// The four script command lines run around a switch.
struct DesktopScripts {
  std::string enter;      // "EnterScript"
  std::string exit;       // "ExitScript"
  std::string entering;   // "EnteringScript"
  std::string exitting;   // "ExittingScript"
  bool operator==(const DesktopScripts& o) const;
};

// A desktop's display mode; all 0 means that none is stored.
struct ScreenMode {
  DWORD bitDepth = 0, width = 0, height = 0, flags = 0, frequency = 0;
  bool operator==(const ScreenMode& o) const;
};

// The stored part of one desktop (0-8); runtime state (attention, last active window, window
// lists) belongs to the desktop model.
struct DesktopSettings {
  std::string title;            // "Desktop %d" (one-based) by default
  std::string password;         // stored (transformed) form; empty: no password
  bool passwordOnLeave = false;
  std::string iconFile;
  DWORD iconNumber = 0;         // the one-based desktop number by default
  DWORD style = 7;              // bit 0 desktop window shown, bit 1 taskbar shown; other bits kept
  PlHotKey switchHotKey;        // "HotKey" / "HotKeyMods"
  PlHotKey moveHotKey;          // "MoveHotKey" / "MoveHotKeyMods"
  PlHotKey copyHotKey;          // "CopyHotKey" / "CopyHotKeyMods"
  int toolBarPosX = 0, toolBarPosY = 0;
  DWORD toolBarLayout = 0;      // 1: vertical
  ScreenMode screen;
  std::string wallpaper = "(None)";
  DWORD wallpaperStyle = 0;
  DesktopScripts scripts;

  static DesktopSettings Defaults(int desktop);
  bool operator==(const DesktopSettings& o) const;
  bool operator!=(const DesktopSettings& o) const { return !(*this == o); }
};

// One persistent-global window entry (Desktop10: Window%dClass, Window%dCommandLine, Window%dCaption).
struct PersistentGlobal {
  std::string windowClass;
  std::string commandLine;  // module path of the window's process
  std::string caption;      // console windows only, else empty
  bool operator==(const PersistentGlobal& o) const;
};

// The Settings\Warnings flags loaded and saved with the settings (true: show the warning).
struct WarningFlags {
  bool showDisabledWindowWarning = true;
  bool enableShortcutWarnings = true;
  bool enableAutoAppExecWarnings = true;
  bool enableAutoAppNoWindowsWarnings = true;
  bool operator==(const WarningFlags& o) const;
};

struct GlobalSettings {
  std::string installDir;       // root key "InstallDir"; read only (written back when missing)
  std::string debugFile;
  DWORD debugLevel = 0;
  int deskCount = 5;            // 2-9
  DWORD controlMode = 1;        // 1 extended, 0 compact
  bool showToolBar = true;
  bool toolBarOnTop = true;
  bool toolBarFixed = true;
  bool toolBarTransparent = true;
  bool showTrayControls = true;
  bool enableHotKeys = true;
  bool enableRerouting = true;
  bool enableWindowExtension = true;
  bool enableSwitchProgBar = true;
  bool enableWallpaper = true;
  bool enableToolBarText = true;
  bool enableToolBarCaption = true;
  bool enableDesktopIcons = true;
  bool enableIconRestoreAtShutdown = true;
  bool restoreAllIcons = true;
  bool restoreIconsFromDesktop = false;
  bool enableMultipleMonitors = true;
  bool enableAutoStartupMonitor = true;
  bool enableScreenSettings = true;
  bool enableQuickConfig = true;
  DWORD windowTimeout = 15;     // seconds
  DWORD explorerTimeout = 10;
  DWORD autoStartupProcessTimeout = 20;
  PlHotKey arrangeHotKey{'A', MOD_ALT};
  PlHotKey prevDeskHotKey;
  PlHotKey nextDeskHotKey;
  PlHotKey rollHotKey{'R', MOD_ALT};
  PlHotKey windowExtensionHotKey{'W', MOD_ALT};
  bool enableHotKeyWrapAround = false;
  WarningFlags warnings;
  DesktopScripts globalScripts;                   // Desktop10: run at every switch
  std::vector<PersistentGlobal> persistentGlobals;

  bool operator==(const GlobalSettings& o) const;
  bool operator!=(const GlobalSettings& o) const { return !(*this == o); }
};

struct Settings {
  GlobalSettings global;
  std::array<DesktopSettings, PL_MAX_DESKTOPS> desktops;  // all nine, whatever deskCount is

  Settings();  // every default
  // The stored pair of hotkey table index 0-34; null for the indexes that have none.
  PlHotKey* HotKey(int index);
  const PlHotKey* HotKey(int index) const;

  bool operator==(const Settings& o) const { return global == o.global && desktops == o.desktops; }
  bool operator!=(const Settings& o) const { return !(*this == o); }
};

// Persistent-global entries read at most (a damaged count must not make the load run for ever).
constexpr DWORD PL_MAX_PERSISTENT_GLOBALS = 1024;

// Resets `settings` to the defaults and reads every stored value over them (see the contract at the
// top); also writes InstallDir back when missing, deletes Settings\Session and creates Temp.
bool LoadSettings(Settings& settings);
// Writes every value; ShowToolBar is written as toolBarShown (the toolbar's state at the time).
bool SaveSettings(const Settings& settings, bool toolBarShown);
// Writes only the values whose stored form differs between before and after (the settings key,
// the nine desktop keys, the global slot's scripts and the warnings); the persistent-global list
// is not compared. Keys whose values are all equal are not touched.
bool SaveChangedSettings(const Settings& before, const Settings& after);

// Moves a toolbar of the given layout left and up so that it ends inside the screen.
void PullToolBarOnScreen(int& x, int& y, DWORD layout, int screenWidth, int screenHeight);
