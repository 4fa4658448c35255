// CAutoStartupSlots: programs started on a desktop (the start command, AutoStartup shortcuts) and
// the relocation of their new windows to that desktop. Owns the 100 process slots and the timers
// PL_TIMER_AUTOSTART_SCAN (every 500 ms) and PL_TIMER_AUTOSTART_SLOT + slot (a slot's time-out)
// of the main window. UI thread only; failures are logged and reported as false/0.
#pragma once
#include <windows.h>
#include <string>
#include "DeskModel.h"
#include "MoveCopy.h"

// Status of an AutoStartup row; 0 is the only one that is not final.
enum AutoStartupStatus : int {
  AS_SCANNING = 0,
  AS_FAILED = 1,  // no window found in time
  AS_COMPLETED = 2,
  AS_DIED = 3,
  AS_COULDNT_EXECUTE = 4,
  AS_NO_SLOTS = 5,
  AS_BAD_SHORTCUT = 6,
};

// Where the slots report on the rows of the programs they start (the AutoStartup monitor).
class IAutoStartupRows {
 public:
  virtual void SetWindowCount(int row, unsigned count) = 0;
  virtual void SetStatus(int row, int status) = 0;

 protected:
  ~IAutoStartupRows() = default;
};

class CAutoStartupSlots {
 public:
  static constexpr int kSlots = 100;

  CAutoStartupSlots(CDeskModel& model, CMoveCopy& moveCopy, const DWORD& processTimeout);
  void SetWindow(HWND main) { main_ = main; }
  // Rows given to StartOnDesk are reported here from then on (null: reported nowhere).
  void SetRows(IAutoStartupRows* rows) { rows_ = rows; }

  // Starts "target arguments" and relocates the windows of the new process to desktop d. The
  // program's progress goes to `row` of the rows (none when negative).
  bool StartOnDesk(const std::string& target, const std::string& arguments, int d, int row = -1);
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
    int row = -1;
  };
  bool Occupied(int slot) const { return slot >= 0 && slot < kSlots && slots_[slot].processId != 0; }
  LRESULT Relocate(HWND w, int slot, int depth);
  void RestartSlotTimer(int slot, DWORD seconds);
  void Report(int row, int status) {
    if (rows_ && row >= 0) rows_->SetStatus(row, status);
  }

  CDeskModel& model_;
  CMoveCopy& moveCopy_;
  const DWORD& processTimeout_;  // AutoStartupProcessTimeout, seconds
  HWND main_ = nullptr;
  IAutoStartupRows* rows_ = nullptr;
  Slot slots_[kSlots];
  int active_ = 0;
  int started_ = 0;
};
