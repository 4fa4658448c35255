// Show batches: the windows of one desktop that belong to one thread, shown and stacked by that
// thread itself. The main program writes the batches into the shared section and posts one request
// (PL_REQ_SHOW_BATCH) per thread; the message hook carries it out on the thread that owns the
// windows, where a show, a placement and a restack are plain synchronous calls. The main program
// only watches the states, so the threads of all processes work in parallel and each costs one
// round trip instead of one per window.
//
// Writing: the main program first moves the generation on (a hook that is still reading the old
// batches sees the change and stops), then writes the entries and the batches, then posts. A hook
// takes a batch only when the request's generation and thread match and the state moves from
// Posted to Running; it checks every entry it reads (own thread, live insert-after window) and
// re-reads the generation after each copy, so entries rewritten under it are never used.
#pragma once
#include <windows.h>

constexpr int PLH_SHOW_ENTRIES = 1024;  // windows of all batches of one switch
constexpr int PLH_SHOW_BATCHES = 256;   // threads of one switch

enum PlhShowState : LONG {
  PLH_SHOW_FREE = 0,     // not in use, or withdrawn by the main program
  PLH_SHOW_POSTED = 1,   // written and requested; the thread has not taken it yet
  PLH_SHOW_RUNNING = 2,  // the thread is carrying it out
  PLH_SHOW_DONE = 3,     // carried out (entries that failed their checks were skipped)
};

enum PlhShowFlags : UINT {
  PLH_SHOW_WINDOW = 1,  // show the window if it is hidden
  PLH_SHOW_PLACE = 2,   // then give it `placement` unless it has it already
};

struct PlhShowEntry {
  HWND window;
  HWND insertAfter;  // the window goes directly below this one (a slot marker or its neighbour)
  UINT flags;
  WINDOWPLACEMENT placement;
};

struct PlhShowBatch {
  DWORD thread;  // the only thread that may carry it out
  LONG first;    // entries [first, first + count), in the order they are stacked
  LONG count;
  volatile LONG state;
};

struct PlhShowBatches {
  volatile LONG generation;  // moves on with every switch; requests carry its low 16 bits
  PlhShowBatch batches[PLH_SHOW_BATCHES];
  PlhShowEntry entries[PLH_SHOW_ENTRIES];
};

// The request's lParam: generation in the high word, batch index in the low word.
inline LPARAM plhShowRequest(LONG generation, int batch) { return LPARAM(MAKELONG(batch, WORD(generation))); }

// The placement a window gets back when it is shown: never activated, minimised or maximised as
// it was left.
inline WINDOWPLACEMENT plhPlacementToRestore(WINDOWPLACEMENT wp) {
  wp.length = sizeof(wp);
  if (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE || wp.showCmd == SW_SHOWMINNOACTIVE)
    wp.showCmd = SW_SHOWMINNOACTIVE;
  else if (wp.showCmd != SW_SHOWMAXIMIZED)
    wp.showCmd = SW_SHOWNOACTIVATE;
  return wp;
}

// True when the window stands as `wanted` says (minimised, maximised, normal rectangle), so that
// setting the placement again can be skipped.
inline bool plhSamePlacement(HWND w, const WINDOWPLACEMENT& wanted) {
  WINDOWPLACEMENT now{};
  now.length = sizeof(now);
  if (!GetWindowPlacement(w, &now)) return false;
  bool minimized = now.showCmd == SW_SHOWMINIMIZED;
  bool maximized = now.showCmd == SW_SHOWMAXIMIZED;
  bool wantMin = wanted.showCmd == SW_SHOWMINNOACTIVE || wanted.showCmd == SW_SHOWMINIMIZED;
  bool wantMax = wanted.showCmd == SW_SHOWMAXIMIZED;
  return minimized == wantMin && maximized == wantMax && EqualRect(&now.rcNormalPosition, &wanted.rcNormalPosition);
}
