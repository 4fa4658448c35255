/*
 * Checks the hotkey helpers against fixed cases: the name shown to the user for a key and modifier
 * pair, the conversion to and from the hotkey common control's packed word, and that the hotkey
 * table lines up with the Settings fields holding each hotkey's default.
 */
#include "HotKeys.h"
#include "Settings.h"
#include <commctrl.h>
#include <gtest/gtest.h>

TEST(HotKeys, NamesShownToTheUser) {
  // Modifier names come in the order Ctrl, Alt, Shift, Win, each followed by a hyphen and then the
  // key name; key 0 keeps the prefix alone, and a code that is not a virtual key is printed as its
  // decimal value, 0x1234 as 4660.
  struct Case { UINT key, mods; const char* name; } cases[] = {
      {65, MOD_CONTROL | MOD_ALT, "Ctrl-Alt-A"},
      {97, MOD_SHIFT, "Shift-KEYPAD 1"},
      {'1', MOD_CONTROL, "Ctrl-1"},
      {114, MOD_CONTROL | MOD_SHIFT, "Ctrl-Shift-F3"},
      {135, 0, "F24"},
      {96, 0, "KEYPAD 0"},
      {105, MOD_ALT, "Alt-KEYPAD 9"},
      {35, 0, "End"}, {36, 0, "Home"}, {37, 0, "Left"}, {38, 0, "Up"}, {39, 0, "Right"},
      {45, 0, "Insert"}, {46, 0, "Delete"}, {106, 0, "KEYPAD *"}, {107, 0, "KEYPAD +"},
      {109, 0, "KEYPAD -"}, {110, 0, "KEYPAD ."}, {111, 0, "KEYPAD /"}, {144, 0, "Num Lock"},
      {0, 0, ""},
      {0, MOD_CONTROL, "Ctrl-"},
      {'W', MOD_CONTROL | MOD_ALT | MOD_SHIFT, "Ctrl-Alt-Shift-W"},
      {'Q', MOD_WIN, "Win-Q"},
      {0x1234, 0, "4660"},  // not a virtual-key code: never a stray character
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, GetHotKeyName(c.key, c.mods)) << c.key << "/" << c.mods;
}

TEST(HotKeys, HotKeyControlConversionBothWays) {
  // MAKEWORD puts the virtual key in the low byte and the HOTKEYF_ flags in the high byte; each
  // pair must convert the same way in both directions.
  struct Case { PlHotKey key; WORD control; } cases[] = {
      {{'A', MOD_ALT}, MAKEWORD('A', HOTKEYF_ALT)},
      {{'1', MOD_CONTROL}, MAKEWORD('1', HOTKEYF_CONTROL)},
      {{VK_F3, MOD_CONTROL | MOD_SHIFT}, MAKEWORD(VK_F3, HOTKEYF_CONTROL | HOTKEYF_SHIFT)},
      {{'Z', MOD_ALT | MOD_CONTROL | MOD_SHIFT}, MAKEWORD('Z', HOTKEYF_ALT | HOTKEYF_CONTROL | HOTKEYF_SHIFT)},
      {{0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.control, PlHotKeyToHotKeyControl(c.key.keyCode, c.key.modifiers)) << c.key.keyCode;
    EXPECT_EQ(c.key, HotKeyControlToPlHotKey(c.control)) << c.control;
  }
  // The hotkey control's extended-key flag is not a modifier; the Windows key has no control flag.
  EXPECT_EQ((PlHotKey{'A', MOD_ALT}), HotKeyControlToPlHotKey(MAKEWORD('A', HOTKEYF_ALT | HOTKEYF_EXT)));
  // MOD_WIN has no control flag, so it is dropped and only the Ctrl flag is left.
  EXPECT_EQ(MAKEWORD('A', HOTKEYF_CONTROL), PlHotKeyToHotKeyControl('A', MOD_CONTROL | MOD_WIN));
}

// Every table entry with registry names has a field in the settings holding its default, and
// the unused identifiers (32, 33, 35) have neither.
TEST(HotKeys, TableMatchesTheStoredPairs) {
  // Default-constructed settings hold the default of every hotkey; HotKey returns null for indexes
  // with no stored pair and for any index out of range.
  Settings s;
  int stored = 0;
  for (int index = 0; index < PL_HOTKEY_COUNT; ++index) {
    HotKeyEntry entry = GetHotKeyEntry(index);
    const PlHotKey* key = s.HotKey(index);
    ASSERT_EQ(entry.keyValue != nullptr, key != nullptr) << index;
    if (!key) continue;
    ++stored;
    EXPECT_EQ(entry.defaultKey, *key) << index;
  }
  EXPECT_EQ(32, stored);
  // Switch hotkeys start at index 0 for desktop 0, while the move and copy blocks start at their
  // one-based first identifier minus one, so desktop 6 moves at PL_HOTKEY_MOVE_DESKTOP1 - 1 + 6.
  EXPECT_EQ(s.HotKey(4), &s.desktops[4].switchHotKey);
  EXPECT_EQ(s.HotKey(PL_HOTKEY_MOVE_DESKTOP1 - 1 + 6), &s.desktops[6].moveHotKey);
  EXPECT_EQ(s.HotKey(PL_HOTKEY_COPY_DESKTOP1 - 1 + 8), &s.desktops[8].copyHotKey);
  EXPECT_EQ(s.HotKey(PL_HOTKEY_WINDOWEXTENSION - 1), &s.global.windowExtensionHotKey);
  EXPECT_EQ(nullptr, s.HotKey(-1));
  EXPECT_EQ(nullptr, s.HotKey(PL_HOTKEY_COUNT));
  EXPECT_EQ((PlHotKey{VK_F9, MOD_CONTROL | MOD_SHIFT}), s.desktops[8].copyHotKey);
  EXPECT_EQ((PlHotKey{'R', MOD_ALT}), s.global.rollHotKey);
}
