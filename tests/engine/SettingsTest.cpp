// Settings against the real registry of the Wine prefix: defaults, clamping, the toolbar pulled
// on screen, the full round trip, and stored values of the wrong type or size.
#include "Settings.h"
#include "TestSupport.h"
#include "plWire.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Raw access to a value under the Plurana key, any type and size.
void SetRaw(const char* subkey, const char* name, DWORD type, const void* data, DWORD size) {
  // Creates the whole key path under HKEY_CURRENT_USER if needed; a failure fails the test and
  // returns early, and the result of the write itself is not checked.
  HKEY key = nullptr;
  std::string path = std::string(PL_REG_ROOT "\\") + subkey;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  // The size is passed as given, so a string can be written with or without its terminator, or a
  // number with too few or too many bytes, to exercise the loader.
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// A value's registry type together with the exact bytes that were stored.
struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

bool GetRaw(const char* subkey, const char* name, RawValue* value) {
  HKEY key = nullptr;
  std::string path = std::string(PL_REG_ROOT "\\") + subkey;
  // Returns false when the key or the value does not exist.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[4096];
  DWORD size = sizeof(buffer);
  // A value larger than the 4096-byte buffer makes the query fail, so it reads as not found.
  LONG rc = RegQueryValueExA(key, name, nullptr, &value->type, buffer, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  // After the query size is the number of bytes stored, including any terminator the writer
  // stored.
  value->data.assign(buffer, buffer + size);
  return true;
}

// A string value's text up to its first zero byte (a stored terminator is not part of it).
std::string Text(const RawValue& raw) {
  // For the bytes "66" followed by a zero this gives "66"; without a zero byte find returns npos
  // and the whole data is kept.
  std::string text(raw.data.begin(), raw.data.end());
  return text.substr(0, text.find('\0'));
}

bool KeyExists(const char* subkey) {
  HKEY key = nullptr;
  std::string path = std::string(PL_REG_ROOT "\\") + subkey;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class SettingsTest : public ::testing::Test {
 protected:
  // Each test starts and ends with reset stored state, so registry values written by one test
  // never reach another.
  void SetUp() override { plt::ResetStoredState(); }
  void TearDown() override { plt::ResetStoredState(); }

  // A failed load is recorded without stopping the test, and whatever was read is still returned.
  static Settings Loaded() {
    Settings s;
    EXPECT_TRUE(LoadSettings(s));
    return s;
  }
  static int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
  static int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
};

// Every stored field set to a value that differs from its default and from the other desktops'.
Settings DistinctSettings(const std::string& installDir) {
  // Every desktop's text and numbers carry its own index d, so a round trip that drops a field,
  // swaps two fields or mixes up two desktops changes the comparison.
  Settings s;
  GlobalSettings& g = s.global;
  g.installDir = installDir;
  g.debugFile = "c:\\other.log";
  g.debugLevel = 3;
  g.deskCount = 7;
  g.controlMode = 0;
  g.showToolBar = g.toolBarOnTop = g.toolBarFixed = g.toolBarTransparent = false;
  g.showTrayControls = g.enableHotKeys = g.enableRerouting = g.enableWindowExtension = false;
  g.enableSwitchProgBar = g.enableWallpaper = g.enableToolBarText = g.enableToolBarCaption = false;
  g.enableDesktopIcons = g.enableIconRestoreAtShutdown = g.restoreAllIcons = false;
  g.restoreIconsFromDesktop = true;
  g.enableMultipleMonitors = g.enableAutoStartupMonitor = g.enableScreenSettings = false;
  g.enableQuickConfig = false;
  g.windowTimeout = 31;
  g.explorerTimeout = 32;
  g.autoStartupProcessTimeout = 33;
  g.arrangeHotKey = {'B', MOD_CONTROL};
  g.prevDeskHotKey = {VK_LEFT, MOD_CONTROL | MOD_ALT};
  g.nextDeskHotKey = {VK_RIGHT, MOD_CONTROL | MOD_ALT};
  g.rollHotKey = {'Q', MOD_WIN | MOD_SHIFT};
  g.windowExtensionHotKey = {VK_F12, MOD_ALT | MOD_SHIFT};
  g.enableHotKeyWrapAround = true;
  g.warnings = {false, false, false, false};
  g.globalScripts = {"g-enter", "g-exit", "g-entering", "g-exitting"};
  g.persistentGlobals = {{"Notepad", "c:\\windows\\notepad.exe", ""},
                         {"ConsoleWindowClass", "c:\\windows\\system32\\cmd.exe", "Build shell"},
                         {"WineMine", "c:\\windows\\winemine.exe", ""}};
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) {
    DesktopSettings& ds = s.desktops[d];
    std::string n = std::to_string(d);
    ds.title = "Room " + n;
    ds.password = "A1B2C3" + n;
    ds.passwordOnLeave = true;
    ds.iconFile = "c:\\icons\\desk" + n + ".ico";
    ds.iconNumber = 100 + d;
    ds.style = 0x10 + d;
    ds.switchHotKey = {UINT('A' + d), MOD_ALT | MOD_WIN};
    ds.moveHotKey = {UINT(VK_NUMPAD0 + d), MOD_SHIFT};
    ds.copyHotKey = {UINT(VK_F13 + d), MOD_CONTROL};
    ds.toolBarLayout = d % 2;
    ds.toolBarPosX = 10 + d;
    ds.toolBarPosY = 20 + d;
    // All five screen fields are offset by d, so no two desktops store the same screen settings.
    ds.screen = {DWORD(16 + d), DWORD(800 + d), DWORD(600 + d), DWORD(d), DWORD(60 + d)};
    ds.wallpaper = "c:\\walls\\" + n + ".bmp";
    ds.wallpaperStyle = 2;
    ds.scripts = {"enter" + n, "exit" + n, "entering" + n, "exitting" + n};
  }
  return s;
}

TEST_F(SettingsTest, FreshRegistryGivesTheDefaults) {
  // A stale value deep under Session must disappear along with the whole Session key when the
  // settings load.
  SetRaw("Settings\\Session\\Deep", "Stale", REG_DWORD, "\1\0\0\0", 4);
  Settings s = Loaded();

  // The defaults are five desktops with one-based titles and Ctrl with the desktop's digit as
  // switch hotkey.
  EXPECT_EQ(5, s.global.deskCount);
  for (int d = 0; d < 5; ++d) {
    EXPECT_EQ("Desktop " + std::to_string(d + 1), s.desktops[d].title);
    EXPECT_EQ((PlHotKey{UINT('1' + d), MOD_CONTROL}), s.desktops[d].switchHotKey);
    EXPECT_EQ("Ctrl-" + std::to_string(d + 1), GetHotKeyName(s.desktops[d].switchHotKey));
  }
  EXPECT_EQ("Alt-A", GetHotKeyName(s.global.arrangeHotKey));

  // Nothing but the installation folder differs from the built-in defaults...
  Settings defaults;
  // Only the installation folder is copied over, since loading writes it from the location of the
  // executable.
  defaults.global.installDir = s.global.installDir;
  EXPECT_EQ(defaults, s);
  // ... which is the test executable's folder, written back, without a trailing backslash.
  std::string stored;
  ASSERT_TRUE(plt::GetString("", "InstallDir", &stored));
  EXPECT_EQ(plt::BinDir(), stored);
  EXPECT_EQ(plt::BinDir(), s.global.installDir);
  // The transient Session key went, Temp was created.
  EXPECT_FALSE(KeyExists("Settings\\Session"));
  EXPECT_TRUE(KeyExists("Temp"));
}

TEST_F(SettingsTest, StoredInstallDirIsKept) {
  plt::SetString("", "InstallDir", "c:\\Program Files\\Plurana");
  EXPECT_EQ("c:\\Program Files\\Plurana", Loaded().global.installDir);
}

TEST_F(SettingsTest, DeskCountIsClampedToTwoToNine) {
  // Stored counts below 2 load as 2 and above 9 as 9; the all-ones DWORD also loads as 9, so it is
  // not read as -1.
  struct Case { DWORD stored; int loaded; } cases[] = {
      {12, 9}, {1, 2}, {0, 2}, {2, 2}, {9, 9}, {10, 9}, {5, 5}, {0xFFFFFFFF, 9}};
  for (const Case& c : cases) {
    plt::SetDword("Settings", "DeskCount", c.stored);
    EXPECT_EQ(c.loaded, Loaded().global.deskCount) << c.stored;
  }
}

TEST_F(SettingsTest, ToolBarIsPulledBackOnScreen) {
  // The toolbar sizes in the case comments set how far a position is pulled back: with the
  // horizontal layout x = w - 10 becomes w - 165, so the bar's right edge meets the screen's edge.
  const int w = ScreenWidth(), h = ScreenHeight();
  ASSERT_GT(w, 400);
  struct Case { DWORD layout; int x, y, wantX, wantY; } cases[] = {
      {0, w - 10, 100, w - 165, 100},   // horizontal: 165 x 62
      {0, 100, h + 500, 100, h - 62},
      {1, w + 1000, h - 10, w - 37, h - 180},  // vertical: 37 x 180
      {1, w - 37, h - 180, w - 37, h - 180},   // ends exactly at the edges: kept
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Desktop3 is desktops[2]; the layout goes in as a four-byte REG_SZ holding the raw number,
    // the form SaveSettings itself stores.
    plt::SetDword("Settings\\Desktop3", "ToolBarPosX", DWORD(c.x));
    plt::SetDword("Settings\\Desktop3", "ToolBarPosY", DWORD(c.y));
    SetRaw("Settings\\Desktop3", "ToolBarLayout", REG_SZ, &c.layout, 4);
    Settings s = Loaded();
    EXPECT_EQ(c.layout, s.desktops[2].toolBarLayout);
    EXPECT_EQ(c.wantX, s.desktops[2].toolBarPosX) << c.layout << " " << c.x;
    EXPECT_EQ(c.wantY, s.desktops[2].toolBarPosY) << c.layout << " " << c.y;
  }
}

TEST_F(SettingsTest, SaveThenLoadReproducesEveryValue) {
  // The installation folder comes from a load, because a load writes it and would otherwise count
  // as a difference.
  Settings written = DistinctSettings(Loaded().global.installDir);
  // Every desktop differs from its defaults in every comparable way the round trip can show.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) ASSERT_NE(DesktopSettings::Defaults(d), written.desktops[d]);
  // The second argument is the ShowToolBar value that gets stored, whatever the settings hold.
  ASSERT_TRUE(SaveSettings(written, written.global.showToolBar));
  EXPECT_EQ(written, Loaded());

  // Stored forms other programs and older builds rely on.
  RawValue raw;
  // Desktop2 is index 1: its layout 1 % 2 = 1 is stored as the bytes 1, 0, 0, 0, its hotkey 'A' +
  // 1 as the text 66, and MOD_ALT | MOD_WIN as 1 | 8 = 9.
  ASSERT_TRUE(GetRaw("Settings\\Desktop2", "ToolBarLayout", &raw));
  EXPECT_EQ(DWORD(REG_SZ), raw.type);
  EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), raw.data);
  ASSERT_TRUE(GetRaw("Settings\\Desktop2", "HotKey", &raw));
  EXPECT_EQ(DWORD(REG_SZ), raw.type);
  EXPECT_EQ("66", Text(raw));
  ASSERT_TRUE(GetRaw("Settings\\Desktop2", "HotKeyMods", &raw));
  EXPECT_EQ("9", Text(raw));
  ASSERT_TRUE(GetRaw("Settings", "ArrangeHotKey", &raw));
  EXPECT_EQ(DWORD(REG_SZ), raw.type);
  DWORD count = 0;
  // Persistent globals are stored under Desktop10 with a count and zero-based Window<n> names;
  // entry 1 is the one with a caption.
  ASSERT_TRUE(plt::GetDword("Settings\\Desktop10", "GlobalWindows", &count));
  EXPECT_EQ(3u, count);
  std::string caption;
  ASSERT_TRUE(plt::GetString("Settings\\Desktop10", "Window1Caption", &caption));
  EXPECT_EQ("Build shell", caption);

  // A second round trip from the defaults overwrites everything again.
  Settings defaults;
  // Saving the defaults afterwards must overwrite every distinct value written above.
  defaults.global.installDir = written.global.installDir;
  ASSERT_TRUE(SaveSettings(defaults, true));
  EXPECT_EQ(defaults, Loaded());
}

TEST_F(SettingsTest, ToolBarLayoutRoundTripsAnyNumber) {
  // Layouts whose bytes are all non-zero or have high bits set show the byte order of the
  // four-byte string.
  for (DWORD layout : {DWORD(0), DWORD(1), DWORD(0x01020304), DWORD(0x7F00007F)}) {
    Settings s = Loaded();
    s.desktops[0].toolBarLayout = layout;
    ASSERT_TRUE(SaveSettings(s, true));
    RawValue raw;
    ASSERT_TRUE(GetRaw("Settings\\Desktop1", "ToolBarLayout", &raw));
    EXPECT_EQ(DWORD(REG_SZ), raw.type);
    EXPECT_EQ(4u, raw.data.size());
    EXPECT_EQ(layout, Loaded().desktops[0].toolBarLayout) << layout;
  }
  // A layout stored as a plain DWORD reads too, and so does a string with a fifth, zero byte.
  plt::SetDword("Settings\\Desktop1", "ToolBarLayout", 1);
  // A layout stored as a plain DWORD is accepted as well.
  EXPECT_EQ(1u, Loaded().desktops[0].toolBarLayout);
  const BYTE withTerminator[5] = {1, 2, 3, 4, 0};
  SetRaw("Settings\\Desktop1", "ToolBarLayout", REG_SZ, withTerminator, 5);
  // Of the five bytes, the first four are read in little-endian order: 1, 2, 3, 4 give 0x04030201.
  EXPECT_EQ(0x04030201u, Loaded().desktops[0].toolBarLayout);
}

TEST_F(SettingsTest, ShowToolBarIsWhatTheCallerSays) {
  Settings s = Loaded();
  ASSERT_TRUE(s.global.showToolBar);
  // Saved with false although the loaded settings say true, so the stored value follows the
  // argument.
  ASSERT_TRUE(SaveSettings(s, false));
  DWORD shown = 1;
  ASSERT_TRUE(plt::GetDword("Settings", "ShowToolBar", &shown));
  EXPECT_EQ(0u, shown);
  EXPECT_FALSE(Loaded().global.showToolBar);
}

TEST_F(SettingsTest, DesktopsAboveDeskCountAreKept) {
  // The desk count is 3, yet desktops 7 and 9 have stored values that must load and be saved back
  // unchanged; the text 55 is the character '7', and the mods 3 are MOD_ALT | MOD_CONTROL, 1 | 2.
  plt::SetDword("Settings", "DeskCount", 3);
  plt::SetString("Settings\\Desktop7", "Title", "Archive");
  plt::SetString("Settings\\Desktop7", "HotKey", "55");
  plt::SetString("Settings\\Desktop7", "HotKeyMods", "3");
  plt::SetString("Settings\\Desktop9", "ExitScript", "c:\\backup.cmd");
  plt::SetString("Settings\\Desktop9", "CopyHotKey", "0");
  plt::SetString("Settings\\Desktop9", "CopyHotKeyMods", "0");
  Settings s = Loaded();
  EXPECT_EQ(3, s.global.deskCount);
  EXPECT_EQ("Archive", s.desktops[6].title);
  EXPECT_EQ((PlHotKey{'7', MOD_ALT | MOD_CONTROL}), s.desktops[6].switchHotKey);
  // A copy hotkey stored as 0 with modifiers 0 loads as not set, and saving stores it back as 0.
  EXPECT_FALSE(s.desktops[8].copyHotKey.IsSet());

  ASSERT_TRUE(SaveSettings(s, true));
  std::string text;
  ASSERT_TRUE(plt::GetString("Settings\\Desktop7", "Title", &text));
  EXPECT_EQ("Archive", text);
  ASSERT_TRUE(plt::GetString("Settings\\Desktop7", "HotKeyMods", &text));
  EXPECT_EQ("3", text);
  ASSERT_TRUE(plt::GetString("Settings\\Desktop9", "ExitScript", &text));
  EXPECT_EQ("c:\\backup.cmd", text);
  ASSERT_TRUE(plt::GetString("Settings\\Desktop9", "CopyHotKey", &text));
  EXPECT_EQ("0", text);
  EXPECT_EQ(s, Loaded());
}

// Values of another type or size, or hotkeys that are not 16-bit decimal numbers, count as
// missing: the default stays and nothing overruns.
TEST_F(SettingsTest, MalformedValuesCountAsMissing) {
  // The malformed values below include a DWORD of 2 bytes, a binary of 8 bytes, strings where
  // DWORDs belong, a number with trailing letters, one above 16 bits, a negative one, an empty
  // string and a multi-string.
  const WORD shortDword = 7;
  const DWORD eight[2] = {7, 7};
  const std::string longTitle(3000, 'x');
  SetRaw("Settings", "DeskCount", REG_SZ, "7", 2);
  SetRaw("Settings", "WindowTimeout", REG_DWORD, &shortDword, 2);
  SetRaw("Settings", "ExplorerTimeout", REG_BINARY, eight, 8);
  SetRaw("Settings", "EnableHotKeys", REG_SZ, "0", 2);
  SetRaw("Settings", "DebugFile", REG_DWORD, eight, 4);
  SetRaw("Settings", "ArrangeHotKey", REG_DWORD, eight, 4);
  plt::SetString("Settings", "RollHotKey", "70x");
  plt::SetString("Settings", "RollHotKeyMods", "70000");
  plt::SetString("Settings", "PrevDeskHotKey", "-37");
  // A 3000-character title stored without any terminator.
  SetRaw("Settings\\Desktop1", "Title", REG_SZ, longTitle.c_str(), DWORD(longTitle.size()));
  SetRaw("Settings\\Desktop1", "Style", REG_DWORD, eight, 8);
  SetRaw("Settings\\Desktop1", "ToolBarLayout", REG_BINARY, eight, 4);
  SetRaw("Settings\\Desktop2", "ToolBarLayout", REG_SZ, "1", 2);
  SetRaw("Settings\\Desktop2", "ToolBarPosX", REG_SZ, "5000", 5);
  SetRaw("Settings\\Desktop2", "HotKey", REG_SZ, "", 0);
  SetRaw("Settings\\Desktop2", "HotKeyMods", REG_MULTI_SZ, "4\0", 3);
  // A DWORD value of one byte.
  SetRaw("Settings\\Warnings", "EnableShortcutWarnings", REG_DWORD, &shortDword, 1);

  Settings s = Loaded();
  Settings defaults;
  defaults.global.installDir = s.global.installDir;
  EXPECT_EQ(defaults, s);
}

// The well-formed values around them still load.
TEST_F(SettingsTest, WellFormedNeighboursOfMalformedValuesLoad) {
  SetRaw("Settings", "DeskCount", REG_SZ, "7", 2);
  plt::SetDword("Settings", "WindowTimeout", 40);
  plt::SetString("Settings", "RollHotKey", "70x");
  // The two halves of a hotkey are judged apart: the bad key keeps its default 'R' while the good
  // modifiers 2 load as MOD_CONTROL.
  plt::SetString("Settings", "RollHotKeyMods", "2");
  plt::SetDword("Settings\\Warnings", "EnableShortcutWarnings", 0);
  Settings s = Loaded();
  EXPECT_EQ(5, s.global.deskCount);
  EXPECT_EQ(40u, s.global.windowTimeout);
  EXPECT_EQ((PlHotKey{'R', MOD_CONTROL}), s.global.rollHotKey);
  EXPECT_FALSE(s.global.warnings.enableShortcutWarnings);
  // The other warning that was not written keeps its default of true.
  EXPECT_TRUE(s.global.warnings.showDisabledWindowWarning);
}

TEST_F(SettingsTest, PersistentGlobalCountBeyondTheStoredEntriesStops) {
  // With a count of 0xFFFFFFFF, reading stops at the first Window<n>Class that is not stored, so
  // Window3 behind the gap at 2 is never reached; a command line or caption that is not stored
  // reads as empty.
  plt::SetDword("Settings\\Desktop10", "GlobalWindows", 0xFFFFFFFF);
  plt::SetString("Settings\\Desktop10", "Window0Class", "Notepad");
  plt::SetString("Settings\\Desktop10", "Window0CommandLine", "c:\\windows\\notepad.exe");
  plt::SetString("Settings\\Desktop10", "Window1Class", "WineMine");
  plt::SetString("Settings\\Desktop10", "Window3Class", "Unreachable");
  std::vector<PersistentGlobal> want = {{"Notepad", "c:\\windows\\notepad.exe", ""}, {"WineMine", "", ""}};
  EXPECT_EQ(want, Loaded().global.persistentGlobals);
}

TEST_F(SettingsTest, OldBarTypeTaskTurnsTrayControlsOnUnlessStoredOff) {
  // The old BarType value TASK turns tray controls on when ShowTrayControls is not stored, and a
  // stored 0 takes precedence.
  plt::SetString("Settings", "BarType", "TASK");
  EXPECT_TRUE(Loaded().global.showTrayControls);
  plt::SetDword("Settings", "ShowTrayControls", 0);
  EXPECT_FALSE(Loaded().global.showTrayControls);
}

}  // namespace
