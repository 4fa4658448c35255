// CUiState: the program-wide state that decides whether input may act now. A switch is running
// (set by the switcher and copied to the hooks' shared section for the hooks; the program asks its
// own flag, since other processes can reach the shared one and a killed instance may have left it
// set), one of the program's menus or modal windows is open, or the program is shutting down. A
// question asked during a switch runs a modal loop that dispatches messages: every handler that
// would change the desktop lists or start another switch asks Busy() or Switching() first. UI
// thread only.
#pragma once
#include <windows.h>
#include "plHooks.h"

class CUiState {
 public:
  bool Switching() const { return switching_; }
  void SetSwitching(bool on) {
    switching_ = on;
    if (!on) asking_ = false;
    plhSetSwitching(on ? TRUE : FALSE);
  }
  // The running switch waits for the user (a question, a warning or a password); cleared with the
  // switching flag.
  bool Asking() const { return asking_; }
  bool InMenu() const { return inMenu_; }
  bool ShuttingDown() const { return shuttingDown_; }
  void SetShuttingDown() { shuttingDown_ = true; }
  // A switch runs or a menu is open: clicks and hotkeys wait.
  bool Busy() const { return InMenu() || Switching(); }

  // Marks a switch as running for the lifetime of the scope: however the switch ends (a fault or
  // an exception included), the flag is cleared and later switches are not refused.
  class SwitchingScope {
   public:
    explicit SwitchingScope(CUiState& state) : state_(state) { state_.SetSwitching(true); }
    ~SwitchingScope() { state_.SetSwitching(false); }
    SwitchingScope(const SwitchingScope&) = delete;
    SwitchingScope& operator=(const SwitchingScope&) = delete;

   private:
    CUiState& state_;
  };

  // Sets one of the flags for the lifetime of the scope, then gives it back its earlier value.
  class FlagScope {
   public:
    FlagScope(CUiState& state, bool CUiState::*flag) : flag_(state.*flag), outer_(flag_) { flag_ = true; }
    ~FlagScope() { flag_ = outer_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

   private:
    bool& flag_;
    bool outer_;
  };
  // The program waits for the user (a question, a warning or a password).
  struct AskingScope : FlagScope {
    explicit AskingScope(CUiState& state) : FlagScope(state, &CUiState::asking_) {}
  };
  // A menu or modal window is open.
  struct MenuScope : FlagScope {
    explicit MenuScope(CUiState& state) : FlagScope(state, &CUiState::inMenu_) {}
  };

 private:
  bool switching_ = false;
  bool asking_ = false;
  bool inMenu_ = false;
  bool shuttingDown_ = false;
};
