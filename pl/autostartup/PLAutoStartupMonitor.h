// CPLAutoStartupMonitor: the modeless, topmost dialog (resource 288) that lists every program
// AutoStartup starts, with its desktop, the windows found so far and its status. It closes itself
// 5 s after everything completed; with failures it stays and explains a row on a double-click.
// A failure also raises a warning (one per kind and run) that the user can silence for good:
// EnableShortcutWarnings (bad shortcuts), EnableAutoAppExecWarnings (programs that could not be
// started) and EnableAutoAppNoWindowsWarnings (programs that showed no window or died). Warnings
// are shown from a posted message, never inside the call that reports the failure, so that
// start-up does not wait for the user. UI thread only; faults are caught by the dialog framework.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <deque>
#include <set>
#include <string>
#include <vector>
#include "AutoStartupSlots.h"
#include "Settings.h"
#include "framework/Window.h"

class TcxMsgBox;

class CPLAutoStartupMonitor : public CDialog, public IAutoStartupRows {
 public:
  // enableMonitor is EnableAutoStartupMonitor (the dialog writes the user's choice back into it);
  // warnings are the flags of the three warnings, kept in step with the registry.
  CPLAutoStartupMonitor(bool& enableMonitor, WarningFlags& warnings, HICON windowIcon)
      : enableMonitor_(enableMonitor), warnings_(warnings), windowIcon_(windowIcon) {}

  bool Create(HWND owner);  // hidden

  // A new row for a program started on desktop index d (9 Global, 10 Hidden); its number.
  int AddRow(int d, int status);
  void SetCommand(int row, const std::string& file, const std::string& arguments);
  void SetWindowCount(int row, unsigned count) override;
  void SetStatus(int row, int status) override;

  // Ends an explanation or warning box that is open; true when there was one (the caller retries
  // what it wanted once the box has gone).
  bool EndOpenBox();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Warning {
    int status;
    std::string application;
  };
  void Close();
  void OnDoubleClick();
  void ShowPendingWarnings();
  // The explanation of a status in a box owned by the dialog; with `silence`, the box offers
  // "Do not show this message again" and clears the flag when it is ticked.
  void Explain(int status, const std::string& application, bool* silence, const char* warningValue);
  std::string ApplicationText(int row) const;
  void SetText(int row, int column, const std::string& text);

  bool& enableMonitor_;
  WarningFlags& warnings_;
  HICON windowIcon_;
  HWND list_ = nullptr;
  HIMAGELIST images_ = nullptr;  // owned by the list view
  std::vector<int> status_;
  int done_ = 0;
  int failed_ = 0;
  bool onlyOnFailure_ = false;
  bool closed_ = false;
  std::set<std::string> warnedKinds_;  // the warnings raised in this run, by registry value
  std::deque<Warning> pending_;
  TcxMsgBox* openBox_ = nullptr;
};
