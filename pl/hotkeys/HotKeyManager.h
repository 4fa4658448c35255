// CHotKeyManager: the program's system-wide hotkeys. Owns their registration on the main window
// (RegisterHotKey with identifier = table index + 1, pairs from Settings) and turns a pressed
// hotkey into its action: a switch, moving or copying the foreground window, or a request to
// the subscribers of arrangeRequested/rollRequested. UI thread only; a registration that fails
// (another program owns the key) is left out (ReregisterHotKeys names it), an action that does
// not apply beeps.
#pragma once
#include <windows.h>
#include <string>
#include "DeskModel.h"
#include "MoveCopy.h"
#include "PasswordCheck.h"
#include "Settings.h"
#include "Signal.h"
#include "SwitchRequests.h"
#include "UiState.h"
#include "WindowQuery.h"

class CWindow;

class CHotKeyManager {
 public:
  // main: the window the hotkeys are registered on.
  CHotKeyManager(Settings& settings, CDeskModel& model, const CWindow& main, const CUiState& ui,
                 ISwitchRequests& switcher, IPasswordCheck& passwords, CMoveCopy& moveCopy)
      : settings_(settings), model_(model), main_(main), ui_(ui), switcher_(switcher), passwords_(passwords),
        moveCopy_(moveCopy) {}

  CSignal<> arrangeRequested;
  CSignal<HWND, bool /*up*/> rollRequested;

  // Stores the EnableHotKeys setting and registers (or unregisters) the hotkeys of the desktops
  // below the count and the global ones (Arrange, previous, next, roll, window extension).
  void EnableHotKeys(bool enable);
  // Replaces entry index (0-34) by a hotkey-control value; registered at once while enabled.
  void SetHotKey(int index, WORD hotKeyControlValue);
  // Registers the hotkeys anew from the settings (all of them off first, so that a changed key or
  // a smaller number of desktops leaves nothing behind). The names of the hotkeys that another
  // program holds and that their identifier did not ask for the time before (a new or changed
  // hotkey, or one of a desktop added since), one per line: a hotkey that stays taken is named
  // once, not again at every later registration. Empty when there is none or hotkeys are off.
  std::string ReregisterHotKeys();
  // Unregisters the switch hotkeys 1-9 (the others go with the window).
  void UnregisterSwitchHotKeys();
  // The action of hotkey identifier id (WM_HOTKEY, EXT_HOTKEY).
  void OnHotKey(int id);
  // For a move or copy hotkey, the desktop it aims at (0-8) and whether it copies; false for the
  // other identifiers.
  static bool MoveCopyTarget(int id, int* target, bool* copy);
  // The action of a move (or copy) hotkey for window w; the engine calls it for a hotkey that it
  // held back during a switch, with the window that was in front when the hotkey was pressed.
  void MoveCopyWindow(HWND w, int target, bool move);

  // The desktop before / after the current one; -1 at either end without wrap-around.
  static int PreviousDesktop(int current, int count, bool wrap);
  static int NextDesktop(int current, int count, bool wrap);

 private:
  void Register(int index, bool enable);
  // Registers entry index under its identifier and remembers the key asked for.
  bool Ask(int index, const PlHotKey& key);
  void RollForeground();
  void MoveCopyForeground(int id);
  void WindowExtension();

  HWND Owner() const;

  Settings& settings_;
  CDeskModel& model_;
  const CWindow& main_;
  const CUiState& ui_;
  ISwitchRequests& switcher_;
  IPasswordCheck& passwords_;
  CMoveCopy& moveCopy_;
  // The key each identifier was last registered with, or tried to be; none while unregistered.
  PlHotKey asked_[PL_HOTKEY_INDEX_WINDOWEXTENSION + 1];
  CHooksChannel hooks_;
};
