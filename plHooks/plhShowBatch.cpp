// Request 13: the calling thread shows its windows of a show batch, gives them their placements and
// stacks them below the windows the main program named. Under Wine a shown window is raised to the
// top once more when its thread handles the window-system events of the show, which undoes a
// restack made right after the show; so the thread stacks its windows, then handles its events
// for a bounded while and puts back each window the raise took out of its place.
#include "SehGuard.h"
#include "plDebug.h"
#include "plhShowBatch.h"
#include "plhState.h"

namespace {

constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
// How long the thread watches for the raises of its shown windows: in all, and with nothing moving.
constexpr DWORD kRaiseLimitMs = 200;
constexpr DWORD kQuietMs = 40;

// Copies entry `i` of the batches of `generation`; false once the main program has moved on to
// another generation (the copy may then be half old, half new) or the entry is not a window of
// this thread.
bool ReadEntry(const PlhShowBatches& s, LONG i, WORD generation, PlhShowEntry& out) {
  out = s.entries[i];
  MemoryBarrier();
  if (WORD(s.generation) != generation) return false;
  return out.window && IsWindow(out.window) && GetWindowThreadProcessId(out.window, nullptr) == GetCurrentThreadId();
}

// The windows this thread has shown that Wine is still to raise (minimised windows keep their
// place), and which of them have been raised and put back.
struct Shown {
  HWND windows[PLH_SHOW_ENTRIES];
  bool back[PLH_SHOW_ENTRIES];
  int count = 0;
  int waiting = 0;

  void Add(HWND w) {
    if (count == PLH_SHOW_ENTRIES || IsIconic(w)) return;
    windows[count] = w;
    back[count++] = false;
    ++waiting;
  }
  void PutBack(HWND w) {
    for (int i = 0; i < count; ++i)
      if (windows[i] == w && !back[i]) {
        back[i] = true;
        --waiting;
      }
  }
};

// Shows the batch's hidden windows and puts them in their places; false when the batch went stale.
bool ShowAll(const PlhShowBatches& s, LONG first, LONG count, WORD generation, Shown& shown) {
  for (LONG i = first; i < first + count; ++i) {
    PlhShowEntry e;
    if (!ReadEntry(s, i, generation, e)) {
      if (WORD(s.generation) != generation) return false;
      continue;
    }
    const bool show = (e.flags & PLH_SHOW_WINDOW) && !IsWindowVisible(e.window);
    if (show) ShowWindow(e.window, SW_SHOWNA);
    // Setting a placement shows the window: one hidden since (moved away meanwhile) stays hidden.
    if ((e.flags & PLH_SHOW_PLACE) && IsWindowVisible(e.window)) {
      WINDOWPLACEMENT wp = plhPlacementToRestore(e.placement);
      if (!plhSamePlacement(e.window, wp)) SetWindowPlacement(e.window, &wp);
    }
    if (show) shown.Add(e.window);
  }
  return true;
}

// Stacks each window below its insert-after window unless it stands there already; returns how
// many windows were moved. `shown` (when given) learns which of its windows came back.
int StackAll(const PlhShowBatches& s, LONG first, LONG count, WORD generation, Shown* shown) {
  int moved = 0;
  for (LONG i = first; i < first + count; ++i) {
    PlhShowEntry e;
    if (!ReadEntry(s, i, generation, e)) {
      if (WORD(s.generation) != generation) return moved;
      continue;
    }
    // Only a real window: the special insert-after values would make the window topmost or send
    // it to the bottom.
    if (!IsWindow(e.insertAfter) || !IsWindowVisible(e.window)) continue;
    if (GetWindow(e.insertAfter, GW_HWNDNEXT) == e.window) continue;
    SetWindowPos(e.window, e.insertAfter, 0, 0, 0, 0, kKeepPlace);
    if (shown) shown->PutBack(e.window);
    ++moved;
  }
  return moved;
}

// The first stack comes before Wine's raise of the shown windows, which happens once the thread
// handles their window-system events: the thread handles its events and puts back every window
// that left its place, until each window it showed has been raised and put back, or nothing has
// moved for a while, within a bound.
void StackUntilRaised(const PlhShowBatches& s, LONG first, LONG count, WORD generation, Shown& shown) {
  StackAll(s, first, count, generation, nullptr);
  const DWORD start = GetTickCount();
  DWORD lastMove = start;
  while (shown.waiting > 0 && WORD(s.generation) == generation) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
    const DWORD now = GetTickCount();
    if (StackAll(s, first, count, generation, &shown)) lastMove = now;
    if (now - lastMove >= kQuietMs || now - start >= kRaiseLimitMs) break;
    MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, 0);
  }
}

}  // namespace

void plhCarryOutShowBatch(LPARAM argument) {
  PlhShowBatches& s = g_plh.m_ShowBatches;
  const WORD generation = HIWORD(argument);
  const WORD index = LOWORD(argument);
  if (index >= PLH_SHOW_BATCHES || WORD(s.generation) != generation) return;
  PlhShowBatch& batch = s.batches[index];
  if (batch.thread != GetCurrentThreadId()) return;
  if (InterlockedCompareExchange(&batch.state, PLH_SHOW_RUNNING, PLH_SHOW_POSTED) != PLH_SHOW_POSTED) return;
  const LONG first = batch.first, count = batch.count;
  MemoryBarrier();
  if (WORD(s.generation) != generation || batch.thread != GetCurrentThreadId()) {
    // Taken from under a new switch that reused the slot: it belongs to another thread.
    InterlockedCompareExchange(&batch.state, PLH_SHOW_POSTED, PLH_SHOW_RUNNING);
    return;
  }
  if (first >= 0 && count >= 0 && first <= PLH_SHOW_ENTRIES &&
      count <= PLH_SHOW_ENTRIES - first) {
    PLD_GUARD_VOID([&] {
      Shown shown;
      if (ShowAll(s, first, count, generation, shown)) StackUntilRaised(s, first, count, generation, shown);
    });
  } else {
    pldLog(2, "plhCarryOutShowBatch: Batch %u out of bounds or stale", unsigned(index));
  }
  // A batch given up by the main program may have been handed to another thread since.
  if (WORD(s.generation) == generation) InterlockedCompareExchange(&batch.state, PLH_SHOW_DONE, PLH_SHOW_RUNNING);
}
