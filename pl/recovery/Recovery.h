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
#include "PasswordCheck.h"
#include "Settings.h"
#include "UserPrompt.h"

class CWindow;

class CRecovery {
 public:
  // main: the owner of the questions; icon: the icon of the "not responding" dialog.
  CRecovery(CDeskModel& model, Settings& settings, const CWindow& main, IUserPrompt& prompt,
            IPasswordCheck& passwords, HICON icon);

  // Windows of a desktop whose password is refused stay hidden, held by the model (HoldWindow).
  void Recovery();

  // True when the window answered; limitMs 0 means WindowTimeout seconds.
  bool WaitForWindow(HWND w, DWORD limitMs, bool askUser);

 private:
  struct Entry {
    HWND window;
    std::string windowClass;
  };
  static std::vector<Entry> ReadRecord(int slot);
  static void FlushRecordedThreads(const std::vector<std::vector<Entry>>& records);  // one per slot
  bool Recoverable(const Entry& e) const;
  bool AskPassword(int slot);
  bool RecoverSlot(int slot, const std::vector<Entry>& entries);
  static std::string FailureMessage(HWND w);
  void TerminateOwner(HWND w);

  CDeskModel& model_;
  Settings& settings_;
  const CWindow& main_;
  IUserPrompt& prompt_;
  IPasswordCheck& passwords_;
  HICON icon_;
};
