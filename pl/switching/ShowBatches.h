// CShowBatches: has each thread show and stack its own windows of the desktop being entered, one
// request per thread through the hooks library (plhShowBatch.h). The windows end in the given
// order below slot markers of CZOrderSlots, all threads working at once. UI thread.
#pragma once
#include <windows.h>
#include <vector>
#include "ZOrderSlots.h"

class CShowBatches {
 public:
  struct Window {
    HWND window;
    bool show;                        // hidden now, to be shown
    const WINDOWPLACEMENT* placement;  // to be given once shown; null: keep the one it has
  };

  // Writes one batch per thread of `order` (bottom first) and posts its request. Windows that do
  // not fit stay out of every batch. Returns false (nothing sent) when the hooks are not running
  // or the slot markers could not be made.
  bool Send(const std::vector<Window>& order, CZOrderSlots& slots);

  // The state of the batch of `w` (PLH_SHOW_FREE when it is in none).
  LONG StateOf(HWND w) const;
  // True while a batch is carried out, or requested less than `graceMs` ago and not taken yet.
  bool Busy(DWORD graceMs) const;
  // Waits (at most `limitMs` after the requests) until no batch is busy, then takes back the
  // batches not taken: a request that arrives later does nothing. A batch still carried out then
  // is stopped at its next window.
  void Settle(DWORD graceMs, DWORD limitMs);

 private:
  std::vector<std::pair<HWND, int>> batchOf_;  // window and its batch index, sorted by window
  int batches_ = 0;
  DWORD sentAt_ = 0;
};
