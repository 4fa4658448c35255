// CAutoStartupSlots: programs started on a desktop (the start command, AutoStartup shortcuts) and
// the relocation of their new windows to that desktop. Owns the 100 process slots and the timers
// PL_TIMER_AUTOSTART_SCAN (every 500 ms) and PL_TIMER_AUTOSTART_SLOT + slot (a slot's time-out)
// of the main window. UI thread only; failures are logged and reported as false/0.
#pragma once
#include <windows.h>
#include <string>
#include "DeskModel.h"
#include "MoveCopy.h"

class CAutoStartupSlots {
 public:
  static constexpr int kSlots = 100;

  CAutoStartupSlots(CDeskModel& model, CMoveCopy& moveCopy, const DWORD& processTimeout);
  void SetWindow(HWND main) { main_ = main; }

  // Starts "target arguments" and relocates the windows of the new process to desktop d.
  bool StartOnDesk(const std::string& target, const std::string& arguments, int d);
  // One scan step (timer 200); true when a window was moved.
  bool AutoStartup();
  void EndSlot(int slot, bool report);
  // Ends the occupied slots from slot 0 up to the first free one (a desktop switch does this).
  void FinishPending();
  // 1 when the window was handled, else 0.
  LRESULT OnExtRelocateWindow(HWND w, int slot);
  // Timers 200 and 300-399; false for other timers.
  bool OnTimer(UINT_PTR id);

 private:
  struct Slot {
    DWORD processId = 0;  // 0: free
    int desktop = 0;
    int windows = 0;
  };
  bool Occupied(int slot) const { return slot >= 0 && slot < kSlots && slots_[slot].processId != 0; }
  LRESULT Relocate(HWND w, int slot, int depth);
  void RestartSlotTimer(int slot, DWORD seconds);

  CDeskModel& model_;
  CMoveCopy& moveCopy_;
  const DWORD& processTimeout_;  // AutoStartupProcessTimeout, seconds
  HWND main_ = nullptr;
  Slot slots_[kSlots];
  int active_ = 0;
  int started_ = 0;
};
