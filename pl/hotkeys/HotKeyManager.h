// CHotKeyManager: the program's system-wide hotkeys. Owns their registration on the main window
// (RegisterHotKey with identifier = table index + 1, pairs from Settings) and turns a pressed
// hotkey into its action through IHotKeyActions. UI thread only; a registration that fails
// (another program owns the key) is silently left out, an action that does not apply beeps.
#pragma once
#include <windows.h>
#include "Settings.h"

// What the hotkey actions need from the rest of the program.
class IHotKeyActions {
 public:
  virtual int DesktopCount() const = 0;
  virtual int CurrentDesktop() const = 0;
  virtual bool InMenu() const = 0;                 // one of the program's context menus is open
  virtual bool IsManagedVisible(HWND w) const = 0;  // IsManagedWindow (visible)
  virtual void SwitchToDesktop(int d) = 0;         // with password checks
  virtual void ShowArrange() = 0;
  virtual void RollWindow(HWND w, bool up) = 0;
  virtual void MoveWindowToDesktop(HWND w, int d) = 0;
  virtual void CopyWindowToDesktop(HWND w, int d) = 0;
  virtual HWND MainWindow() const = 0;

 protected:
  ~IHotKeyActions() = default;
};

class CHotKeyManager {
 public:
  CHotKeyManager(Settings& settings, IHotKeyActions& actions) : settings_(settings), actions_(actions) {}

  // Stores the EnableHotKeys setting and registers (or unregisters) the hotkeys of the desktops
  // below the count and the global ones (Arrange, previous, next, roll, window extension).
  void EnableHotKeys(bool enable);
  // Replaces entry index (0-34) by a hotkey-control value; registered at once while enabled.
  void SetHotKey(int index, WORD hotKeyControlValue);
  // Unregisters the switch hotkeys 1-9 (the others go with the window).
  void UnregisterSwitchHotKeys();
  // The action of hotkey identifier id (WM_HOTKEY, EXT_HOTKEY).
  void OnHotKey(int id);

  // The desktop before / after the current one; -1 at either end without wrap-around.
  static int PreviousDesktop(int current, int count, bool wrap);
  static int NextDesktop(int current, int count, bool wrap);

 private:
  void Register(int index, bool enable);
  void RollForeground();
  void MoveCopyForeground(int id);
  void WindowExtension();

  Settings& settings_;
  IHotKeyActions& actions_;
};
