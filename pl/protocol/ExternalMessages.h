// CExternalMessages: the protocol of the message-handler window towards the other processes. It
// dispatches the external codes of WM_USER + 2001 (with their gating while a switch runs or a menu
// is open), runs the start command, reroutes pop-ups whose owner waits on another desktop, reads
// the icon names that the context-menu handler leaves on the main window, and answers
// WM_USER + 2006 to 2010. UI thread only. Everything that arrives is checked before use; bad input
// is logged and ignored, and faults are caught and logged.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "ActivationTracker.h"
#include "AutoStartupSlots.h"
#include "DeskModel.h"
#include "HotKeyManager.h"
#include "IconRequests.h"
#include "MoveCopy.h"
#include "PasswordCheck.h"
#include "Settings.h"
#include "Signal.h"
#include "Switcher.h"
#include "UiState.h"
#include "UserPrompt.h"

class CWindow;

// The components the protocol drives.
struct ProtocolParts {
  CDeskModel& model;
  Settings& settings;
  CSwitcher& switcher;
  CMoveCopy& moveCopy;
  CAutoStartupSlots& slots;
  CHotKeyManager& hotKeys;
  CActivationTracker& activation;
};

// The services it uses.
struct ProtocolServices {
  const CWindow& main;  // the message-handler window, which carries the icon-name properties
  CUiState& ui;
  IUserPrompt& prompt;
  IPasswordCheck& passwords;
};

class CExternalMessages {
 public:
  CExternalMessages(const ProtocolParts& parts, const ProtocolServices& services);

  void SetIconRequests(IIconRequests* icons) { icons_ = icons; }

  // EXT_SHUTDOWN: the program is asked to end (its windows stay where they are).
  CSignal<> shutdownRequested;
  // EXT_DESKTOP_MENU / EXT_TOOLBAR_CONTEXT: the control menu for a desktop, or -1 for none; the
  // in-menu state is set around the emission.
  CSignal<int> menuRequested;
  // EXT_ROLL_UP / EXT_ROLL_DOWN for a live window.
  CSignal<HWND, bool /*up*/> rollRequested;
  // A display, work-area or power change asks for the one-shot recovery timer of TimerIds.h.
  CSignal<UINT_PTR> recoveryRequested;

  // WM_USER + 2001; always 0.
  LRESULT OnExternalMessage(UINT code, LPARAM arg);
  // WM_USER + 2006 and 2007: PL_REPLY_DONE, or PL_REPLY_REFUSED when nothing was moved or copied.
  LRESULT OnExtMoveWindowToDesktop(HWND w, int d);
  LRESULT OnExtCopyWindowToDesktop(HWND w, int d);
  LRESULT OnExtRemoveWindowFromDesktop(HWND w);
  LRESULT OnExtIsWindowPresent(HWND w, int d);
  LRESULT OnExtRelocateWindow(HWND w, int slot);

  void RunStartCommand();
  void ReroutePopup(HWND popup);
  // Reads and removes the icon-name properties of the main window; false when none could be had.
  bool CollectIconNames(std::vector<std::string>& names);

 private:
  void Dispatch(UINT code, LPARAM arg);
  void OnPower(LPARAM event);
  void OnIconCode(UINT code, LPARAM arg);
  void ShowMenu(int desktop);
  bool AcceptsWindow(HWND w) const;
  bool ValidDesktop(int d) const { return d >= 0 && d < model_.Count(); }

  CDeskModel& model_;
  Settings& settings_;
  CSwitcher& switcher_;
  CMoveCopy& moveCopy_;
  CAutoStartupSlots& slots_;
  CHotKeyManager& hotKeys_;
  CActivationTracker& activation_;
  const CWindow& main_;
  CUiState& ui_;
  IUserPrompt& prompt_;
  IPasswordCheck& passwords_;
  IIconRequests* icons_ = nullptr;
  bool suspended_ = false;
};
