/*
 * Builds the entries of the hotkey table with their registry value names and default keys, turns a
 * key and its modifiers into the text shown to the user, and converts between RegisterHotKey
 * modifier bits and the hotkey control's flag byte.
 */
#include "HotKeys.h"
#include "plDebug.h"
#include "plWire.h"
#include <commctrl.h>
#include <stdio.h>

HotKeyEntry GetHotKeyEntry(int index) {
  constexpr UINT kCtrl = MOD_CONTROL, kCtrlShift = MOD_CONTROL | MOD_SHIFT;
  // Switch keys come first: index 2 is desktop 2 with Ctrl+'3'. Move keys follow with Ctrl-Shift
  // digits (index 15 gives desktop 2, Ctrl-Shift-'3'), then copy keys with Ctrl-Shift F-keys
  // (index 24 gives desktop 2, Ctrl-Shift-F3).
  if (index >= 0 && index < PL_MAX_DESKTOPS)
    return {"HotKey", "HotKeyMods", index, {UINT('1' + index), kCtrl}};
  if (index >= PL_HOTKEY_INDEX_MOVE && index < PL_HOTKEY_INDEX_MOVE + PL_MAX_DESKTOPS) {
    int desktop = index - PL_HOTKEY_INDEX_MOVE;
    return {"MoveHotKey", "MoveHotKeyMods", desktop, {UINT('1' + desktop), kCtrlShift}};
  }
  if (index >= PL_HOTKEY_INDEX_COPY && index < PL_HOTKEY_INDEX_COPY + PL_MAX_DESKTOPS) {
    int desktop = index - PL_HOTKEY_INDEX_COPY;
    return {"CopyHotKey", "CopyHotKeyMods", desktop, {UINT(VK_F1 + desktop), kCtrlShift}};
  }
  switch (index) {
    case PL_HOTKEY_INDEX_ARRANGE: return {"ArrangeHotKey", "ArrangeHotKeyMods", -1, {'A', MOD_ALT}};
    // The previous- and next-desktop keys have no default, since both parts are zero and IsSet is
    // false.
    case PL_HOTKEY_INDEX_PREVDESK: return {"PrevDeskHotKey", "PrevDeskHotKeyMods", -1, {}};
    case PL_HOTKEY_INDEX_NEXTDESK: return {"NextDeskHotKey", "NextDeskHotKeyMods", -1, {}};
    case PL_HOTKEY_INDEX_ROLL: return {"RollHotKey", "RollHotKeyMods", -1, {'R', MOD_ALT}};
    case PL_HOTKEY_INDEX_WINDOWEXTENSION:
      return {"WindowExtensionHotKey", "WindowExtensionHotKeyMods", -1, {'W', MOD_ALT}};
    // Unused and out-of-range indexes give an entry whose keyValue is null, which Settings::HotKey
    // treats as having no field.
    default: return {};
  }
}

namespace {
std::string KeyName(UINT keyCode) {
  switch (keyCode) {
    // Zero means no key, so a hotkey made only of modifiers shows as just its prefixes.
    case 0: return "";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    case VK_MULTIPLY: return "KEYPAD *";
    case VK_ADD: return "KEYPAD +";
    case VK_SUBTRACT: return "KEYPAD -";
    case VK_DECIMAL: return "KEYPAD .";
    case VK_DIVIDE: return "KEYPAD /";
    case VK_NUMLOCK: return "Num Lock";
  }
  char text[16];
  // F-keys and keypad digits are numbered from the first code of their range, so VK_F1+2 gives
  // "F3" and VK_NUMPAD0+7 gives "KEYPAD 7".
  if (keyCode >= VK_F1 && keyCode <= VK_F24) snprintf(text, sizeof(text), "F%u", keyCode - VK_F1 + 1);
  else if (keyCode >= VK_NUMPAD0 && keyCode <= VK_NUMPAD9) snprintf(text, sizeof(text), "KEYPAD %u", keyCode - VK_NUMPAD0);
  else if (keyCode <= 0xFF) return std::string(1, char(keyCode));  // letters and digits are their own codes
  else snprintf(text, sizeof(text), "%u", keyCode);  // not a virtual-key code: no single character
  return text;
}
}  // namespace

std::string GetHotKeyName(UINT keyCode, UINT modifiers) {
  std::string name;
  // The prefixes always appear in the order Ctrl, Alt, Shift, Win, whatever the order of the bits.
  if (modifiers & MOD_CONTROL) name += "Ctrl-";
  if (modifiers & MOD_ALT) name += "Alt-";
  if (modifiers & MOD_SHIFT) name += "Shift-";
  if (modifiers & MOD_WIN) name += "Win-";
  return name + KeyName(keyCode);
}

WORD PlHotKeyToHotKeyControl(UINT keyCode, UINT modifiers) {
  pldLog(4, "Entered CPLMain::PlHotKeyToHotKeyControl(%u, %u)", keyCode, modifiers);
  BYTE flags = 0;
  if (modifiers & MOD_ALT) flags |= HOTKEYF_ALT;
  if (modifiers & MOD_CONTROL) flags |= HOTKEYF_CONTROL;
  if (modifiers & MOD_SHIFT) flags |= HOTKEYF_SHIFT;
  pldLog(4, "Leaving CPLMain::PlHotKeyToHotKeyControl(%u, %u)", keyCode & 0xFF, unsigned(flags));
  // Only the low byte of the key code survives, and MOD_WIN is lost; Ctrl+Shift (modifiers 6)
  // becomes HOTKEYF_CONTROL|HOTKEYF_SHIFT in the high byte.
  return MAKEWORD(BYTE(keyCode), flags);
}

PlHotKey HotKeyControlToPlHotKey(WORD value) {
  pldLog(4, "Entered CPLMain::HotKeyControlToPlHotKey(%u)", unsigned(value));
  PlHotKey key;
  key.keyCode = LOBYTE(value);
  // Only the Alt, Control and Shift flags map back; any other flag bit, such as HOTKEYF_EXT, is
  // dropped.
  BYTE flags = HIBYTE(value);
  if (flags & HOTKEYF_ALT) key.modifiers |= MOD_ALT;
  if (flags & HOTKEYF_CONTROL) key.modifiers |= MOD_CONTROL;
  if (flags & HOTKEYF_SHIFT) key.modifiers |= MOD_SHIFT;
  pldLog(4, "Leaving CPLMain::HotKeyControlToPlHotKey(%u, %u)", key.keyCode, key.modifiers);
  return key;
}
