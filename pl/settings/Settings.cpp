/*
 * Loads, saves and compares all settings in the registry. The value list of each key is written
 * once as a visitor template. Reader walks it to load values over the defaults, Writer to save
 * everything, and Recorder with ChangedWriter to write only the values whose stored form changed.
 * Loading resets to Settings() first, so any missing value keeps its default, and the public
 * functions run under PL_GUARD with false as the fallback result. ToolBarLayout, DeskCount,
 * BarType and the persistent window list are handled outside the visitors because their stored
 * form or rules differ.
 */
#include "Settings.h"
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"
#include <stdlib.h>
#include <string.h>
#include <map>

bool DesktopScripts::operator==(const DesktopScripts& o) const {
  return enter == o.enter && exit == o.exit && entering == o.entering && exitting == o.exitting;
}

bool ScreenMode::operator==(const ScreenMode& o) const {
  return bitDepth == o.bitDepth && width == o.width && height == o.height && flags == o.flags &&
         frequency == o.frequency;
}

bool PersistentGlobal::operator==(const PersistentGlobal& o) const {
  return windowClass == o.windowClass && commandLine == o.commandLine && caption == o.caption;
}

bool WarningFlags::operator==(const WarningFlags& o) const {
  return showDisabledWindowWarning == o.showDisabledWindowWarning &&
         enableShortcutWarnings == o.enableShortcutWarnings &&
         enableAutoAppExecWarnings == o.enableAutoAppExecWarnings &&
         enableAutoAppNoWindowsWarnings == o.enableAutoAppNoWindowsWarnings;
}

// Desktop 0 becomes "Desktop 1" with icon number 1, switch key Ctrl+'1', move key Ctrl-Shift-'1'
// and copy key Ctrl-Shift-F1, all taken from the hotkey table's defaults.
DesktopSettings DesktopSettings::Defaults(int desktop) {
  DesktopSettings d;
  d.title = "Desktop " + std::to_string(desktop + 1);
  d.iconNumber = DWORD(desktop + 1);
  d.switchHotKey = GetHotKeyEntry(desktop).defaultKey;
  d.moveHotKey = GetHotKeyEntry(PL_HOTKEY_INDEX_MOVE + desktop).defaultKey;
  d.copyHotKey = GetHotKeyEntry(PL_HOTKEY_INDEX_COPY + desktop).defaultKey;
  return d;
}

Settings::Settings() {
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) desktops[d] = DesktopSettings::Defaults(d);
}

// Maps a hotkey table index to the field that holds it, and gives null for entries without a
// registry name. For desktop entries the field is chosen by range: index 15 is desktop 2's move
// key because it lies below the copy range.
const PlHotKey* Settings::HotKey(int index) const {
  HotKeyEntry entry = GetHotKeyEntry(index);
  if (!entry.keyValue) return nullptr;
  if (entry.desktop >= 0) {
    const DesktopSettings& d = desktops[entry.desktop];
    if (index < PL_MAX_DESKTOPS) return &d.switchHotKey;
    return index < PL_HOTKEY_INDEX_COPY ? &d.moveHotKey : &d.copyHotKey;
  }
  switch (index) {
    case PL_HOTKEY_INDEX_ARRANGE: return &global.arrangeHotKey;
    case PL_HOTKEY_INDEX_PREVDESK: return &global.prevDeskHotKey;
    case PL_HOTKEY_INDEX_NEXTDESK: return &global.nextDeskHotKey;
    case PL_HOTKEY_INDEX_ROLL: return &global.rollHotKey;
    case PL_HOTKEY_INDEX_WINDOWEXTENSION: return &global.windowExtensionHotKey;
    default: return nullptr;
  }
}

PlHotKey* Settings::HotKey(int index) {
  // The non-const form reuses the const lookup and casts the result back, which is allowed because
  // this object is not const here.
  return const_cast<PlHotKey*>(static_cast<const Settings*>(this)->HotKey(index));
}

bool GlobalSettings::operator==(const GlobalSettings& o) const {
  return installDir == o.installDir && debugFile == o.debugFile && debugLevel == o.debugLevel &&
         deskCount == o.deskCount && controlMode == o.controlMode && showToolBar == o.showToolBar &&
         toolBarOnTop == o.toolBarOnTop && toolBarFixed == o.toolBarFixed &&
         toolBarTransparent == o.toolBarTransparent && showTrayControls == o.showTrayControls &&
         enableHotKeys == o.enableHotKeys && enableRerouting == o.enableRerouting &&
         enableWindowExtension == o.enableWindowExtension && enableSwitchProgBar == o.enableSwitchProgBar &&
         enableWallpaper == o.enableWallpaper && enableToolBarText == o.enableToolBarText &&
         enableToolBarCaption == o.enableToolBarCaption && enableDesktopIcons == o.enableDesktopIcons &&
         enableIconRestoreAtShutdown == o.enableIconRestoreAtShutdown && restoreAllIcons == o.restoreAllIcons &&
         restoreIconsFromDesktop == o.restoreIconsFromDesktop &&
         enableMultipleMonitors == o.enableMultipleMonitors &&
         enableAutoStartupMonitor == o.enableAutoStartupMonitor &&
         enableScreenSettings == o.enableScreenSettings && enableQuickConfig == o.enableQuickConfig &&
         windowTimeout == o.windowTimeout && explorerTimeout == o.explorerTimeout &&
         autoStartupProcessTimeout == o.autoStartupProcessTimeout && arrangeHotKey == o.arrangeHotKey &&
         prevDeskHotKey == o.prevDeskHotKey && nextDeskHotKey == o.nextDeskHotKey &&
         rollHotKey == o.rollHotKey && windowExtensionHotKey == o.windowExtensionHotKey &&
         enableHotKeyWrapAround == o.enableHotKeyWrapAround && warnings == o.warnings &&
         globalScripts == o.globalScripts && persistentGlobals == o.persistentGlobals;
}

// Covers every value that VisitDesktop visits plus toolBarLayout, so SaveChanged can skip a
// desktop whose settings compare equal.
bool DesktopSettings::operator==(const DesktopSettings& o) const {
  return title == o.title && password == o.password && passwordOnLeave == o.passwordOnLeave &&
         iconFile == o.iconFile && iconNumber == o.iconNumber && style == o.style &&
         switchHotKey == o.switchHotKey && moveHotKey == o.moveHotKey && copyHotKey == o.copyHotKey &&
         toolBarPosX == o.toolBarPosX && toolBarPosY == o.toolBarPosY && toolBarLayout == o.toolBarLayout &&
         screen == o.screen && wallpaper == o.wallpaper && wallpaperStyle == o.wallpaperStyle &&
         scripts == o.scripts;
}

void PullToolBarOnScreen(int& x, int& y, DWORD layout, int screenWidth, int screenHeight) {
  // Layout 1 measures 37 by 180 pixels, any other layout 165 by 62. Only the right and bottom
  // edges are pulled in, so with layout 0, x = 1900 on a 1920-wide screen becomes 1755, while a
  // negative position stays as it is.
  const int width = layout == 1 ? 37 : 165;
  const int height = layout == 1 ? 180 : 62;
  if (x + width > screenWidth) x = screenWidth - width;
  if (y + height > screenHeight) y = screenHeight - height;
}

namespace {

// ---- The value lists, each once: a visitor reads or writes every value of a key in order.

template <class S, class V>
void VisitScripts(S& s, V& v) {
  v("EnterScript", s.enter);
  v("ExitScript", s.exit);
  v("EnteringScript", s.entering);
  v("ExittingScript", s.exitting);
}

// Desktop%d except ToolBarLayout, whose stored form differs (see ReadToolBarLayout).
template <class D, class V>
void VisitDesktop(D& d, int desktop, V& v) {
  v("Title", d.title);
  v("Password", d.password);
  v("PasswordOnLeave", d.passwordOnLeave);
  v("IconFile", d.iconFile);
  v("IconNumber", d.iconNumber);
  v("Style", d.style);
  // Hotkeys are visited by their table entry, so each visitor takes the key-code and modifier
  // value names from that entry.
  v(GetHotKeyEntry(desktop), d.switchHotKey);
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_MOVE + desktop), d.moveHotKey);
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_COPY + desktop), d.copyHotKey);
  v("ToolBarPosX", d.toolBarPosX);
  v("ToolBarPosY", d.toolBarPosY);
  v("ScreenBitDepth", d.screen.bitDepth);
  v("ScreenWidth", d.screen.width);
  v("ScreenHeight", d.screen.height);
  v("ScreenFlags", d.screen.flags);
  v("ScreenFrequency", d.screen.frequency);
  v("Wallpaper", d.wallpaper);
  v("WallpaperStyle", d.wallpaperStyle);
  VisitScripts(d.scripts, v);
}

// Settings values except DeskCount (clamped on reading) and BarType (read only).
template <class G, class V>
void VisitGlobals(G& g, V& v) {
  v("DebugFile", g.debugFile);
  v("DebugLevel", g.debugLevel);
  v("ControlMode", g.controlMode);
  v("ShowToolBar", g.showToolBar);
  v("ToolBarOnTop", g.toolBarOnTop);
  v("ToolBarFixed", g.toolBarFixed);
  v("ToolBarTransparent", g.toolBarTransparent);
  v("ShowTrayControls", g.showTrayControls);
  v("EnableHotKeys", g.enableHotKeys);
  v("EnableRerouting", g.enableRerouting);
  v("EnableWindowExtension", g.enableWindowExtension);
  v("EnableSwitchProgBar", g.enableSwitchProgBar);
  v("EnableWallpaper", g.enableWallpaper);
  v("EnableToolBarText", g.enableToolBarText);
  v("EnableToolBarCaption", g.enableToolBarCaption);
  v("EnableDesktopIcons", g.enableDesktopIcons);
  v("EnableIconRestoreAtShutdown", g.enableIconRestoreAtShutdown);
  v("RestoreAllIcons", g.restoreAllIcons);
  v("RestoreIconsFromDesktop", g.restoreIconsFromDesktop);
  v("EnableMultipleMonitors", g.enableMultipleMonitors);
  v("EnableAutoStartupMonitor", g.enableAutoStartupMonitor);
  v("EnableScreenSettings", g.enableScreenSettings);
  v("EnableQuickConfig", g.enableQuickConfig);
  v("WindowTimeout", g.windowTimeout);
  v("ExplorerTimeout", g.explorerTimeout);
  v("AutoStartupProcessTimeout", g.autoStartupProcessTimeout);
}

template <class G, class V>
void VisitGlobalHotKeys(G& g, V& v) {
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_ARRANGE), g.arrangeHotKey);
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_PREVDESK), g.prevDeskHotKey);
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_NEXTDESK), g.nextDeskHotKey);
  v("EnableHotKeyWrapAround", g.enableHotKeyWrapAround);
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_ROLL), g.rollHotKey);
  v(GetHotKeyEntry(PL_HOTKEY_INDEX_WINDOWEXTENSION), g.windowExtensionHotKey);
}

template <class W, class V>
void VisitWarnings(W& w, V& v) {
  v("ShowDisabledWindowWarning", w.showDisabledWindowWarning);
  v("EnableShortcutWarnings", w.enableShortcutWarnings);
  v("EnableAutoAppExecWarnings", w.enableAutoAppExecWarnings);
  v("EnableAutoAppNoWindowsWarnings", w.enableAutoAppNoWindowsWarnings);
}

// Slot 0 maps to the "Desktop1" subkey of the Settings key: the slot is 0-based, the key name
// 1-based.
std::string DesktopKey(int slot) { return PL_REG_SETTINGS "\\Desktop" + std::to_string(slot + 1); }
// For example, entry 3 with "Caption" gives "Window3Caption".
std::string GlobalEntryName(DWORD i, const char* field) { return "Window" + std::to_string(i) + field; }

// A hotkey number: decimal digits only, at most 16 bits.
bool ParseHotKeyNumber(const std::string& text, UINT& value) {
  // At most five digits, and the value must fit in 16 bits, so "70000" passes the length test and
  // is then rejected; "", "-1" and " 5" fail at once.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long number = strtoul(text.c_str(), nullptr, 10);
  if (number > 0xFFFF) return false;
  value = UINT(number);
  return true;
}

// Reads values over the caller's defaults; a value that is missing, of another type or size, or
// (hotkeys) not a 16-bit decimal number leaves its default.
class Reader {
 public:
  Reader(CReg& reg, const char* keyName) : reg_(reg), keyName_(keyName) {}

  void operator()(const char* name, std::string& value) {
    // A password is logged only as "(set)" or empty, never as its stored value.
    if (reg_.ReadString(name, value))
      Log(name, strcmp(name, "Password") == 0 ? (value.empty() ? "" : "(set)") : value.c_str());
  }
  void operator()(const char* name, DWORD& value) {
    if (reg_.ReadDword(name, value)) Log(name, std::to_string(value).c_str());
  }
  void operator()(const char* name, int& value) {
    if (reg_.ReadDword(name, value)) Log(name, std::to_string(value).c_str());
  }
  void operator()(const char* name, bool& value) {
    DWORD stored = 0;
    if (!reg_.ReadDword(name, stored)) return;
    // Any nonzero DWORD reads as true.
    value = stored != 0;
    Log(name, std::to_string(stored).c_str());
  }
  void operator()(const HotKeyEntry& entry, PlHotKey& key) {
    // The two halves are read separately, so a valid key code next to an unreadable modifiers
    // value keeps the default modifiers.
    ReadHotKeyNumber(entry.keyValue, key.keyCode);
    ReadHotKeyNumber(entry.modsValue, key.modifiers);
  }

 private:
  void ReadHotKeyNumber(const char* name, UINT& value) {
    std::string text;
    if (reg_.ReadString(name, text) && ParseHotKeyNumber(text, value)) Log(name, text.c_str());
  }
  void Log(const char* name, const char* value) {
    pldLog(5, "CPLMain::InitialiseDesks: %s\\%s=%s", keyName_, name, value);
  }

  CReg& reg_;
  const char* keyName_;
};

// Writes values; remembers whether every write succeeded.
class Writer {
 public:
  explicit Writer(CReg& reg) : reg_(reg) {}

  void operator()(const char* name, const std::string& value) { Check(reg_.WriteString(name, value)); }
  void operator()(const char* name, DWORD value) { Check(reg_.WriteDword(name, value)); }
  void operator()(const char* name, int value) { Check(reg_.WriteDword(name, DWORD(value))); }
  void operator()(const char* name, bool value) { Check(reg_.WriteDword(name, value ? 1 : 0)); }
  void operator()(const HotKeyEntry& entry, const PlHotKey& key) {
    // Hotkeys are written as decimal strings, not as DWORDs, because that is the form Reader
    // parses.
    Check(reg_.WriteString(entry.keyValue, std::to_string(key.keyCode)));
    Check(reg_.WriteString(entry.modsValue, std::to_string(key.modifiers)));
  }
  // ok_ can only fall to false, so one failed write fails the whole Writer.
  void Check(BOOL ok) { ok_ = ok_ && ok; }
  bool ok() const { return ok_; }

 private:
  CReg& reg_;
  bool ok_ = true;
};

// ToolBarLayout is written as REG_SZ holding the number's 4 bytes; a REG_DWORD reads back too.
// RegSetValueExA counts one byte more for a string whose last byte is not 0 but the byte after it
// is (a terminator the caller forgot), so older values may hold a fifth, zero byte. Anything else
// (another type, another size) counts as missing.
void ReadToolBarLayout(CReg& reg, DWORD& layout) {
  BYTE buffer[8] = {};
  DWORD size = sizeof(buffer), type = 0;
  if (!reg.QueryValue("ToolBarLayout", buffer, &size, &type)) return;
  // Accepts exactly 4 bytes of REG_SZ or REG_DWORD, or 5 bytes of REG_SZ whose last byte is 0; the
  // four bytes are copied raw into layout.
  bool fourBytes = size == sizeof(DWORD) || (type == REG_SZ && size == sizeof(DWORD) + 1 && buffer[4] == 0);
  if ((type == REG_SZ || type == REG_DWORD) && fourBytes) memcpy(&layout, buffer, sizeof(DWORD));
}

BOOL WriteToolBarLayout(CReg& reg, DWORD layout) {
  // A nonzero byte after the four keeps the stored size at exactly 4 (see above).
  BYTE data[sizeof(DWORD) + 1] = {0, 0, 0, 0, 0xFF};
  memcpy(data, &layout, sizeof(DWORD));
  return reg.SetValue("ToolBarLayout", data, sizeof(DWORD), REG_SZ);
}

// The installation folder; when missing, the folder of the running executable, written back.
void LoadInstallDir(std::string& installDir) {
  CReg root(PL_REG_ROOT);
  // A stored but empty InstallDir counts as missing.
  if (root.ReadString("InstallDir", installDir) && !installDir.empty()) return;
  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // When the call fails, or the path fills the buffer and may be cut short, installDir keeps what
  // was read and nothing is written back.
  if (length == 0 || length >= MAX_PATH) return;
  char* slash = strrchr(path, '\\');
  // Cutting at the last backslash leaves the folder, so "C:\Tools\pl.exe" becomes "C:\Tools".
  if (slash) *slash = '\0';
  installDir = path;
  root.WriteString("InstallDir", installDir);
}

void LoadGlobals(CReg& reg, GlobalSettings& g) {
  Reader read(reg, "Settings");
  DWORD deskCount = DWORD(g.deskCount);
  read("DeskCount", deskCount);
  // The count is clamped to 2-9: 0 and 1 give 2, 12 gives 9, and 5 stays 5; a missing value clamps
  // the default instead.
  g.deskCount = deskCount < 2 ? 2 : deskCount >= 10 ? 9 : int(deskCount);
  // The older form of the tray-controls setting; ShowTrayControls, read later, wins when present.
  std::string barType;
  // Only the text "TASK" sets the flag; any other value leaves it unchanged.
  if (reg.ReadString("BarType", barType) && barType == "TASK") g.showTrayControls = true;
  VisitGlobals(g, read);
}

void LoadDesktop(int desktop, DesktopSettings& d) {
  std::string key = DesktopKey(desktop);
  CReg reg(key.c_str());
  // The log name drops the Settings prefix and keeps, for example, "Desktop1".
  Reader read(reg, key.c_str() + strlen(PL_REG_SETTINGS "\\"));
  VisitDesktop(d, desktop, read);
  // The layout is read before the pull because the toolbar's size depends on it; the screen size
  // is that of the primary display.
  ReadToolBarLayout(reg, d.toolBarLayout);
  PullToolBarOnScreen(d.toolBarPosX, d.toolBarPosY, d.toolBarLayout, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN));
}

void LoadPersistentGlobals(CReg& reg, std::vector<PersistentGlobal>& list) {
  DWORD count = 0;
  // A missing count leaves 0 and so an empty list.
  reg.ReadDword("GlobalWindows", count);
  list.clear();
  // A count above the entries really stored ends at the first missing entry.
  for (DWORD i = 0; i < count && i < PL_MAX_PERSISTENT_GLOBALS; ++i) {
    // PL_MAX_PERSISTENT_GLOBALS caps the list whatever the stored count says. CommandLine and
    // Caption are optional and stay empty when missing.
    PersistentGlobal entry;
    if (!reg.ReadString(GlobalEntryName(i, "Class").c_str(), entry.windowClass)) break;
    reg.ReadString(GlobalEntryName(i, "CommandLine").c_str(), entry.commandLine);
    reg.ReadString(GlobalEntryName(i, "Caption").c_str(), entry.caption);
    list.push_back(entry);
  }
}

void LoadAll(Settings& s) {
  LoadInstallDir(s.global.installDir);
  CReg settings(PL_REG_SETTINGS);
  LoadGlobals(settings, s.global);
  // Every slot is loaded, not only the first deskCount of them.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) LoadDesktop(d, s.desktops[d]);
  {
    std::string key = DesktopKey(PL_GLOBAL_DESKTOP);
    CReg global(key.c_str());
    // The global slot holds only the global scripts and the persistent window list.
    Reader read(global, "Desktop10");
    VisitScripts(s.global.globalScripts, read);
    LoadPersistentGlobals(global, s.global.persistentGlobals);
  }
  // The Session subkey of the Settings key is deleted on every load.
  settings.DeleteSubKeyTree("Session");
  CReg temp(PL_REG_TEMP);
  Reader readSettings(settings, "Settings");
  // The global hotkeys are read from the Settings key after the desktops, through their own
  // Reader.
  VisitGlobalHotKeys(s.global, readSettings);
  CReg warnings(PL_REG_WARNINGS);
  Reader readWarnings(warnings, "Warnings");
  VisitWarnings(s.global.warnings, readWarnings);
}

bool SaveDesktop(int desktop, const DesktopSettings& d) {
  std::string key = DesktopKey(desktop);
  CReg reg(key.c_str());
  Writer write(reg);
  VisitDesktop(d, desktop, write);
  write.Check(WriteToolBarLayout(reg, d.toolBarLayout));
  return write.ok();
}

bool SaveGlobalSlot(const GlobalSettings& g) {
  std::string key = DesktopKey(PL_GLOBAL_DESKTOP);
  CReg reg(key.c_str());
  Writer write(reg);
  VisitScripts(g.globalScripts, write);
  write("GlobalWindows", DWORD(g.persistentGlobals.size()));
  for (DWORD i = 0; i < g.persistentGlobals.size(); ++i) {
    const PersistentGlobal& entry = g.persistentGlobals[i];
    write(GlobalEntryName(i, "Class").c_str(), entry.windowClass);
    write(GlobalEntryName(i, "CommandLine").c_str(), entry.commandLine);
    write(GlobalEntryName(i, "Caption").c_str(), entry.caption);
  }
  return write.ok();
}

bool SaveAll(const Settings& s, bool toolBarShown) {
  CReg settings(PL_REG_SETTINGS);
  Writer write(settings);
  // DeskCount is not part of VisitGlobals, so it is written here; its result counts in write.ok().
  write("DeskCount", s.global.deskCount);
  bool ok = true;
  // ok stands second so that every desktop is still saved after an earlier one fails.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) ok = SaveDesktop(d, s.desktops[d]) && ok;
  ok = SaveGlobalSlot(s.global) && ok;
  // This copy lets the toolbar's shown state be stored without changing the caller's settings.
  GlobalSettings g = s.global;
  g.showToolBar = toolBarShown;
  VisitGlobalHotKeys(g, write);
  VisitGlobals(g, write);
  CReg warnings(PL_REG_WARNINGS);
  Writer writeWarnings(warnings);
  VisitWarnings(g.warnings, writeWarnings);
  return ok && write.ok() && writeWarnings.ok();
}

// ---- Writing only what changed: the stored form of every visited value, compared by name.

class Recorder {
 public:
  explicit Recorder(std::map<std::string, std::string>& out) : out_(out) {}
  // The "s" or "d" prefix records the type, so a string and a number with the same digits differ.
  // An int goes through DWORD, so -1 records as "d4294967295", the same number that Writer stores.
  void operator()(const char* name, const std::string& value) { out_[name] = "s" + value; }
  void operator()(const char* name, DWORD value) { out_[name] = "d" + std::to_string(value); }
  void operator()(const char* name, int value) { out_[name] = "d" + std::to_string(DWORD(value)); }
  void operator()(const char* name, bool value) { out_[name] = value ? "d1" : "d0"; }
  // A hotkey records as two strings; Ctrl+'1' gives "s49" under its key-code name and "s2" under
  // its modifiers name.
  void operator()(const HotKeyEntry& entry, const PlHotKey& key) {
    (*this)(entry.keyValue, std::to_string(key.keyCode));
    (*this)(entry.modsValue, std::to_string(key.modifiers));
  }

 private:
  std::map<std::string, std::string>& out_;
};

// Writes a value only when its stored form differs from the one recorded before.
class ChangedWriter {
 public:
  ChangedWriter(CReg& reg, const std::map<std::string, std::string>& before) : write_(reg), before_(before) {}

  template <class T>
  void operator()(const char* name, const T& value) {
    if (Changed(name, value)) write_(name, value);
  }
  void operator()(const HotKeyEntry& entry, const PlHotKey& key) {
    // If either half changed, both halves are written again.
    if (Changed(entry.keyValue, std::to_string(key.keyCode)) || Changed(entry.modsValue, std::to_string(key.modifiers)))
      write_(entry, key);
  }
  bool ok() const { return write_.ok(); }

 private:
  template <class T>
  bool Changed(const char* name, const T& value) {
    // The single new value is recorded into a fresh map in the same form as the earlier record,
    // then compared; a name missing from the earlier record counts as changed.
    std::map<std::string, std::string> now;
    Recorder record(now);
    record(name, value);
    auto it = before_.find(name);
    return it == before_.end() || it->second != now[name];
  }

  Writer write_;
  const std::map<std::string, std::string>& before_;
};

// Runs visit(settings, visitor) over `before` to record it, then over `after` writing what differs.
template <class S, class F>
bool WriteChanged(const char* key, const S& before, const S& after, F visit) {
  std::map<std::string, std::string> recorded;
  Recorder record(recorded);
  // Both passes use the same visit function, so each recorded name is compared with the new value
  // under that name.
  visit(before, record);
  CReg reg(key);
  ChangedWriter write(reg, recorded);
  visit(after, write);
  return write.ok();
}

bool SaveChanged(const Settings& before, const Settings& after) {
  // The global values are always compared one by one, and nothing is written when all of them
  // match.
  bool ok = WriteChanged(PL_REG_SETTINGS, before.global, after.global, [](const GlobalSettings& g, auto& v) {
    v("DeskCount", g.deskCount);
    VisitGlobalHotKeys(g, v);
    VisitGlobals(g, v);
  });
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) {
    // An equal desktop is skipped without its key being opened.
    if (before.desktops[d] == after.desktops[d]) continue;
    std::string key = DesktopKey(d);
    ok = WriteChanged(key.c_str(), before.desktops[d], after.desktops[d],
                      [d](const DesktopSettings& s, auto& v) { VisitDesktop(s, d, v); }) && ok;
    // ToolBarLayout is not part of VisitDesktop, so it is compared and written on its own.
    if (before.desktops[d].toolBarLayout != after.desktops[d].toolBarLayout) {
      CReg reg(key.c_str());
      ok = WriteToolBarLayout(reg, after.desktops[d].toolBarLayout) && ok;
    }
  }
  std::string global = DesktopKey(PL_GLOBAL_DESKTOP);
  // Only the global slot's scripts are compared and written here.
  if (!(before.global.globalScripts == after.global.globalScripts))
    ok = WriteChanged(global.c_str(), before.global.globalScripts, after.global.globalScripts,
                    [](const DesktopScripts& s, auto& v) { VisitScripts(s, v); }) && ok;
  if (!(before.global.warnings == after.global.warnings))
    ok = WriteChanged(PL_REG_WARNINGS, before.global.warnings, after.global.warnings,
                      [](const WarningFlags& w, auto& v) { VisitWarnings(w, v); }) && ok;
  return ok;
}

}  // namespace

bool LoadSettings(Settings& settings) {
  // Starting from the defaults makes each missing value fall back to its default rather than to
  // what the object held before.
  settings = Settings();
  return PL_GUARD(false, [&] {
    LoadAll(settings);
    return true;
  });
}

bool SaveSettings(const Settings& settings, bool toolBarShown) {
  return PL_GUARD(false, [&] {
    bool ok = SaveAll(settings, toolBarShown);
    // When some writes fail, the values that were written stay written; only the result and this
    // log line report the failure.
    if (!ok) pldLog(1, "CPLMain::SaveSettings: Failed to write some settings");
    return ok;
  });
}

bool SaveChangedSettings(const Settings& before, const Settings& after) {
  return PL_GUARD(false, [&] {
    bool ok = SaveChanged(before, after);
    if (!ok) pldLog(1, "CPLMain::SaveSettings: Failed to write some settings");
    return ok;
  });
}
