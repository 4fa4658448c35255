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
  void SetAsking(bool on) { asking_ = on; }
  bool InMenu() const { return inMenu_; }
  bool ShuttingDown() const { return shuttingDown_; }
  void SetShuttingDown() { shuttingDown_ = true; }
  // A switch runs or a menu is open: clicks and hotkeys wait.
  bool Busy() const { return InMenu() || Switching(); }

  // Marks a menu or modal window as open for the lifetime of the scope.
  class MenuScope {
   public:
    explicit MenuScope(CUiState& state) : state_(state), outer_(state.inMenu_) { state_.inMenu_ = true; }
    ~MenuScope() { state_.inMenu_ = outer_; }
    MenuScope(const MenuScope&) = delete;
    MenuScope& operator=(const MenuScope&) = delete;

   private:
    CUiState& state_;
    bool outer_;
  };

 private:
  bool switching_ = false;
  bool asking_ = false;
  bool inMenu_ = false;
  bool shuttingDown_ = false;
};
