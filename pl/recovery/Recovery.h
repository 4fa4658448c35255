// CRecovery: getting windows back that an earlier run left hidden (the registry recovery records,
// read once at start-up before the window properties are cleared), and waiting for windows that
// do not answer, with the question to the user (dialog 251). UI thread only; blocks it for the
// time of a wait; faults are caught and logged, and records that name dead or reused windows are
// dropped.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "DeskModel.h"
#include "EngineHost.h"
#include "Settings.h"

class CRecovery {
 public:
  CRecovery(CDeskModel& model, Settings& settings, IEngineHost& host, HICON icon);

  void Recovery();
  // After every window's properties were cleared: windows of a desktop whose password was refused
  // get their old map back, so that a later start finds them again.
  void RestoreHeldMarks();
  // True when slot s holds windows whose password was refused: its recovery record must stay.
  bool Holds(int s) const;

  // True when the window answered; limitMs 0 means WindowTimeout seconds.
  bool WaitForWindow(HWND w, DWORD limitMs, bool askUser);

 private:
  struct Entry {
    HWND window;
    std::string windowClass;
  };
  struct Held {
    HWND window;
    int slot;
    DWORD map;
  };
  static std::vector<Entry> ReadRecord(int slot);
  bool Recoverable(const Entry& e) const;
  bool AskPassword(int slot);
  bool RecoverSlot(int slot);
  static std::string FailureMessage(HWND w);
  void TerminateOwner(HWND w);

  CDeskModel& model_;
  Settings& settings_;
  IEngineHost& host_;
  HICON icon_;
  std::vector<Held> held_;
};
