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
#include "AutoStartupSlots.h"
#include "DeskModel.h"
#include "EngineHost.h"
#include "MoveCopy.h"
#include "Settings.h"
#include "Switcher.h"

class CExternalMessages {
 public:
  CExternalMessages(CDeskModel& model, Settings& settings, CSwitcher& switcher, CMoveCopy& moveCopy,
                    CAutoStartupSlots& slots, IEngineHost& host);

  // WM_USER + 2001; always 0.
  LRESULT OnExternalMessage(UINT code, LPARAM arg);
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
  IEngineHost& host_;
  bool suspended_ = false;
};
