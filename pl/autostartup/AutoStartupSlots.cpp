/*
 * Runs programs on a desktop and moves their windows there. StartOnDesk takes the first free slot,
 * starts the process and arms two timers on the main window: a shared 500 ms scan and a time-out
 * for that slot. Each scan (AutoStartup) first drops slots whose process has exited. It then
 * matches every desktop window to a slot by process id and passes it to Relocate, which counts the
 * window once, files it under the slot's desktop and hides it. A slot ends when its time-out
 * fires, reporting Completed or Failed by its window count. SetWindow must come first, or no timer
 * runs.
 */
#include "AutoStartupSlots.h"
#include <vector>
#include "SehGuard.h"
#include "TimerIds.h"
#include "plDebug.h"
#include "plWire.h"

namespace {
// Relocate climbs from child windows to their parent or owner; the climb stops after this many
// steps, so a cycle in the owner chain cannot recurse without end.
constexpr int kMaxRelocateDepth = 8;
}

// The time-out is held by reference, so a changed setting applies to the next timer that is
// started.
CAutoStartupSlots::CAutoStartupSlots(CDeskModel& model, CMoveCopy& moveCopy, const DWORD& processTimeout)
    : model_(model), moveCopy_(moveCopy), processTimeout_(processTimeout) {}

void CAutoStartupSlots::RestartSlotTimer(int slot, DWORD seconds) {
  // The timer id belongs to the slot, so calling again for the same slot replaces its running
  // time-out rather than adding one. The setting is in seconds and SetTimer wants milliseconds.
  if (main_) SetTimer(main_, PL_TIMER_AUTOSTART_SLOT + UINT_PTR(slot), seconds * 1000, nullptr);
}

bool CAutoStartupSlots::StartOnDesk(const std::string& target, const std::string& arguments, int d, int row) {
  pldLog(4, "Entered CPLMain::StartOnDesk(%s, %s, %d, %d)", target.c_str(), arguments.c_str(), d, row);
  return PL_GUARD(false, [&]() -> bool {
    // Linear search for the first free slot; when all 100 are busy, the row gets AS_NO_SLOTS.
    int slot = 0;
    while (slot < kSlots && Occupied(slot)) ++slot;
    if (slot == kSlots) {
      Report(row, AS_NO_SLOTS);
      pldLog(4, "Leaving CPLMain::StartOnDesk=FALSE (No free slot)");
      return false;
    }
    std::string commandLine = target + " " + arguments;
    // CreateProcessA may write into its command line, so it gets a writable copy. With empty
    // arguments the line ends in a space.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      Report(row, AS_COULDNT_EXECUTE);
      pldLog(4, "Leaving CPLMain::StartOnDesk=FALSE (Failed to CreateProcess %s, error %lu)", commandLine.c_str(),
             GetLastError());
      return false;
    }
    // Both handles are closed at once: the slot keeps only the process id, and each scan reopens
    // the process by it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ++started_;
    slots_[slot] = Slot{pi.dwProcessId, d, 0, row};
    // Only the first active slot starts the scan timer; OnTimer stops it once active_ drops to
    // zero.
    if (++active_ == 1 && main_) SetTimer(main_, PL_TIMER_AUTOSTART_SCAN, 500, nullptr);
    // A first window gets twice the time-out to appear, e.g. 60 s with a 30 s setting; each new
    // window then resets it to one time-out.
    RestartSlotTimer(slot, 2 * processTimeout_);
    pldLog(4, "Leaving CPLMain::StartOnDesk=TRUE");
    return true;
  });
}

bool CAutoStartupSlots::AutoStartup() {
  return PL_GUARD(false, [&]() -> bool {
    // A dead process ends its slot without a second report, since AS_DIED was just reported for
    // its row.
    for (int slot = 0; slot < kSlots; ++slot) {
      if (!Occupied(slot)) continue;
      HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, slots_[slot].processId);
      DWORD code = 0;
      bool alive = process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
      if (process) CloseHandle(process);
      if (!alive) {
        Report(slots_[slot].row, AS_DIED);
        EndSlot(slot, false);
      }
    }
    bool moved = false;
    std::vector<HWND> windows;
    model_.EnumerateDesktopWindows(windows, true, true);
    for (HWND w : windows) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      // Only the first slot with this process id takes the window.
      for (int slot = 0; slot < kSlots; ++slot) {
        if (!Occupied(slot) || slots_[slot].processId != pid) continue;
        pldLog(3, "AutoStartup: Found window %X for slot %u", unsigned(UINT_PTR(w)), unsigned(slot));
        // A new window pushes the time-out back; one seen before only when it has to be hidden
        // again, else a window left on the current desktop would keep its slot open for ever.
        if (!GetPropA(w, PL_PROP_RELOCATED)) RestartSlotTimer(slot, processTimeout_);
        moved |= OnExtRelocateWindow(w, slot) != 0;
        break;
      }
    }
    return moved;
  });
}

void CAutoStartupSlots::EndSlot(int slot, bool report) {
  if (slot < 0 || slot >= kSlots) return;
  if (main_) KillTimer(main_, PL_TIMER_AUTOSTART_SLOT + UINT_PTR(slot));
  if (slots_[slot].processId > 1) --active_;
  pldLog(3, "CPLMain::EndSlot: Slot %d ended, %d windows%s", slot, slots_[slot].windows, report ? "" : " (no report)");
  // Only an occupied slot reports: any window found means Completed, none means Failed. The slot
  // is then cleared to free.
  if (report && Occupied(slot)) Report(slots_[slot].row, slots_[slot].windows > 0 ? AS_COMPLETED : AS_FAILED);
  slots_[slot] = Slot{};
}

void CAutoStartupSlots::FinishPending() {
  for (int slot = 0; slot < kSlots && Occupied(slot); ++slot) EndSlot(slot, true);
}

bool CAutoStartupSlots::OnTimer(UINT_PTR id) {
  if (id == PL_TIMER_AUTOSTART_SCAN) {
    // With no slot open, the scan timer stops itself and a negative count is reset to zero.
    if (active_ <= 0) {
      active_ = 0;
      if (main_) KillTimer(main_, PL_TIMER_AUTOSTART_SCAN);
      pldLog(4, "CPLMain::OnTimer: No AutoStartup slot open, scans end");
    } else {
      AutoStartup();
    }
    return true;
  }
  if (id >= PL_TIMER_AUTOSTART_SLOT && id < PL_TIMER_AUTOSTART_SLOT + kSlots) {
    // A slot's time-out ends it with a report.
    EndSlot(int(id - PL_TIMER_AUTOSTART_SLOT), true);
    return true;
  }
  return false;
}

LRESULT CAutoStartupSlots::OnExtRelocateWindow(HWND w, int slot) {
  pldLog(4, "Entered CPLMain::OnExtRelocateWindow(%X, %u)", unsigned(UINT_PTR(w)), unsigned(slot));
  return PL_GUARD(LRESULT(0), [&]() -> LRESULT { return Relocate(w, slot, 0); });
}

LRESULT CAutoStartupSlots::Relocate(HWND w, int slot, int depth) {
  // Gives 0 for a free slot, a window that is gone or a climb that went too deep.
  if (!Occupied(slot) || !w || !IsWindow(w) || depth > kMaxRelocateDepth) return 0;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == GetCurrentProcessId()) return 0;  // never the program's own windows
  auto up = [](HWND x) {
    HWND parent = GetParent(x);
    return parent ? parent : GetWindow(x, GW_OWNER);
  };
  // A child window is not moved itself; its parent or owner is handled instead, and that answer is
  // returned.
  if (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) return up(w) ? Relocate(up(w), slot, depth + 1) : 0;

  const int d = slots_[slot].desktop;
  const int current = model_.Current();
  // First sighting: the window is counted on the row, then placed.
  if (!GetPropA(w, PL_PROP_RELOCATED)) {
    ++slots_[slot].windows;
    if (rows_ && slots_[slot].row >= 0) rows_->SetWindowCount(slots_[slot].row, unsigned(slots_[slot].windows));
    if (d != PL_GLOBAL_DESKTOP && moveCopy_.IsPersistentGlobal(w)) {
      pldLog(5, "CPLMain::OnExtRelocateWindow: Autostartup window is persistent global");
      moveCopy_.RemoveFromPersistentGlobal(w);
    }
    // When the window is already on the target desktop, or the target is the current one, it is
    // marked as seen, left visible, and the result is 0.
    if (d == current || model_.IsWindowOnDesktop(w, d)) {
      SetPropA(w, PL_PROP_RELOCATED, HANDLE(1));  // counted once, not again at every scan
      return 0;
    }
    // The window is filed under desktop d, the current desktop's map is updated, and the owner
    // chain is handled too, with its result ignored.
    model_.AddWindowToDesktop(w, d);
    model_.UpdateDesktopMap(w, current, true);
    SetPropA(w, PL_PROP_RELOCATED, HANDLE(1));
    if (HWND next = up(w)) Relocate(next, slot, depth + 1);
  } else if (!IsWindowVisible(w) || d == current) {
    return 0;
  }
  // Windows of the global desktop show everywhere, so they are never hidden. Every window handled
  // here pushes the slot's time-out back.
  if (d != PL_GLOBAL_DESKTOP && IsWindowVisible(w)) ShowWindowAsync(w, SW_HIDE);
  RestartSlotTimer(slot, processTimeout_);
  return 1;
}
