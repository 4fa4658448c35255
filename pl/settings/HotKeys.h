// Hotkey values: the 35-entry hotkey table (registry names and defaults), the names shown to the
// user and the conversions to and from the hotkey control's encoding. Pure functions for any
// thread; nothing fails (out-of-range input gives an empty entry or a plain result).
#pragma once
#include <windows.h>
#include <string>

// A hotkey as registered and stored: the virtual-key code and the RegisterHotKey modifier bits
// (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8). Both 0 means no hotkey.
struct PlHotKey {
  UINT keyCode = 0;
  UINT modifiers = 0;

  bool IsSet() const { return keyCode != 0 || modifiers != 0; }
  // One 32-bit number: modifiers in the high 16 bits, key code in the low 16 bits.
  DWORD Packed() const { return (DWORD(modifiers & 0xFFFF) << 16) | (keyCode & 0xFFFF); }
  bool operator==(const PlHotKey& o) const { return keyCode == o.keyCode && modifiers == o.modifiers; }
  bool operator!=(const PlHotKey& o) const { return !(*this == o); }
};

// Table indexes (hotkey identifier - 1).
constexpr int PL_HOTKEY_INDEX_ARRANGE = 9;
constexpr int PL_HOTKEY_INDEX_PREVDESK = 10;
constexpr int PL_HOTKEY_INDEX_NEXTDESK = 11;
constexpr int PL_HOTKEY_INDEX_ROLL = 12;
constexpr int PL_HOTKEY_INDEX_MOVE = 13;  // + desktop
constexpr int PL_HOTKEY_INDEX_COPY = 22;  // + desktop
constexpr int PL_HOTKEY_INDEX_WINDOWEXTENSION = 33;

// Where one entry of the hotkey table is stored and what it holds by default.
struct HotKeyEntry {
  const char* keyValue = nullptr;   // registry value of the key code; null: the entry is never stored
  const char* modsValue = nullptr;  // registry value of the modifiers
  int desktop = -1;                 // 0-8: stored in that desktop's key; -1: in the Settings key
  PlHotKey defaultKey;
};

// The entry of table index 0-34; an empty entry for the unused indexes and out-of-range input.
HotKeyEntry GetHotKeyEntry(int index);

// The text shown to the user, e.g. "Ctrl-Alt-A" for (65, 3) or "Shift-KEYPAD 1" for (97, 4).
std::string GetHotKeyName(UINT keyCode, UINT modifiers);
inline std::string GetHotKeyName(const PlHotKey& key) { return GetHotKeyName(key.keyCode, key.modifiers); }

// Hotkey control value (HKM_GETHOTKEY / HKM_SETHOTKEY): key code in the low byte, HOTKEYF_* flags
// in the high byte. The Windows-key modifier has no hotkey-control flag and is dropped.
WORD PlHotKeyToHotKeyControl(UINT keyCode, UINT modifiers);
PlHotKey HotKeyControlToPlHotKey(WORD value);
