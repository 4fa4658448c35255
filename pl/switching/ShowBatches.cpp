#include "ShowBatches.h"
#include <algorithm>
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhShowBatch.h"

bool CShowBatches::Send(const std::vector<Window>& order, CZOrderSlots& slots) {
  batchOf_.clear();
  batches_ = 0;
  PlhShowBatches* s = plhGetShowBatches();
  if (!s || !plhHooking() || order.empty()) return false;
  // A process without the hooks library (not yet hooked, or one the library cannot enter) would
  // never take its request: its windows are left out from the start instead of after the grace.
  std::vector<DWORD> threads;
  std::vector<std::pair<DWORD, bool>> hooked;  // process, has the library
  for (const Window& w : order) {
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(w.window, &pid);
    auto known = std::find_if(hooked.begin(), hooked.end(), [&](const auto& p) { return p.first == pid; });
    if (known == hooked.end()) known = hooked.insert(hooked.end(), {pid, plhLoadedIn(pid) != FALSE});
    threads.push_back(known->second ? thread : 0);
  }
  std::vector<size_t> runs = CZOrderSlots::ThreadRuns(threads, 0);
  std::vector<HWND> stacked;
  for (const Window& w : order) stacked.push_back(w.window);
  std::sort(stacked.begin(), stacked.end());
  if (!slots.Prepare(runs.size() - 1, &stacked)) return false;

  // The hooks of the last switch see the new generation before any entry changes under them.
  const LONG generation = InterlockedIncrement(&s->generation);
  for (PlhShowBatch& b : s->batches) InterlockedExchange(&b.state, PLH_SHOW_FREE);
  MemoryBarrier();

  // One batch per thread; its entries are its runs, each from the top down, so that a window's
  // insert-after neighbour is already in place when the window follows it.
  std::vector<DWORD> batchThread;
  LONG next = 0;
  std::vector<std::vector<PlhShowEntry>> entries;
  for (size_t r = 0; r + 1 < runs.size(); ++r) {
    DWORD thread = threads[runs[r]];
    if (!thread) continue;
    size_t b = std::find(batchThread.begin(), batchThread.end(), thread) - batchThread.begin();
    if (b == batchThread.size()) {
      if (b == PLH_SHOW_BATCHES) continue;
      batchThread.push_back(thread);
      entries.emplace_back();
    }
    for (size_t i = runs[r + 1]; i-- > runs[r];) {
      if (next == PLH_SHOW_ENTRIES) break;
      const Window& w = order[i];
      PlhShowEntry e{};
      e.window = w.window;
      e.insertAfter = i + 1 == runs[r + 1] ? slots.Marker(r) : order[i + 1].window;
      e.flags = (w.show ? UINT(PLH_SHOW_WINDOW) : 0u) | (w.placement ? UINT(PLH_SHOW_PLACE) : 0u);
      if (w.placement) e.placement = *w.placement;
      entries[b].push_back(e);
      batchOf_.emplace_back(w.window, int(b));
      ++next;
    }
  }
  LONG at = 0;
  for (size_t b = 0; b < entries.size(); ++b) {
    PlhShowBatch& batch = s->batches[b];
    std::copy(entries[b].begin(), entries[b].end(), s->entries + at);
    batch.thread = batchThread[b];
    batch.first = at;
    batch.count = LONG(entries[b].size());
    at += batch.count;
  }
  MemoryBarrier();
  const UINT message = plhGetPLMessage();
  for (size_t b = 0; b < entries.size(); ++b) {
    if (entries[b].empty()) continue;
    InterlockedExchange(&s->batches[b].state, PLH_SHOW_POSTED);
    if (!PostMessageA(entries[b].front().window, message, PL_REQ_SHOW_BATCH, plhShowRequest(generation, int(b))))
      InterlockedExchange(&s->batches[b].state, PLH_SHOW_FREE);
  }
  batches_ = int(entries.size());
  sentAt_ = GetTickCount();
  std::sort(batchOf_.begin(), batchOf_.end());
  pldLog(4, "CShowBatches::Send: %d windows in %d batches, %d slots", int(batchOf_.size()), batches_,
         int(runs.size() - 1));
  return true;
}

LONG CShowBatches::StateOf(HWND w) const {
  auto it = std::lower_bound(batchOf_.begin(), batchOf_.end(), std::make_pair(w, -1));
  if (it == batchOf_.end() || it->first != w) return PLH_SHOW_FREE;
  return plhGetShowBatches()->batches[it->second].state;
}

bool CShowBatches::Busy(DWORD graceMs) const {
  const PlhShowBatches* s = plhGetShowBatches();
  const bool recent = GetTickCount() - sentAt_ < graceMs;
  for (int b = 0; b < batches_; ++b) {
    LONG state = s->batches[b].state;
    if (state == PLH_SHOW_RUNNING || (state == PLH_SHOW_POSTED && recent)) return true;
  }
  return false;
}

void CShowBatches::Settle(DWORD graceMs, DWORD limitMs) {
  while (Busy(graceMs) && GetTickCount() - sentAt_ < limitMs) Sleep(1);
  PlhShowBatches* s = plhGetShowBatches();
  bool running = false;
  for (int b = 0; b < batches_; ++b)
    running |= InterlockedCompareExchange(&s->batches[b].state, PLH_SHOW_FREE, PLH_SHOW_POSTED) == PLH_SHOW_RUNNING;
  if (running) {
    // A thread still at work would go on showing and placing windows after the switch, when the
    // windows may already belong elsewhere: a new generation stops it at its next window.
    InterlockedIncrement(&s->generation);
    pldLog(1, "CShowBatches::Settle: Batches still running after %lu ms, stopped", GetTickCount() - sentAt_);
  }
}
