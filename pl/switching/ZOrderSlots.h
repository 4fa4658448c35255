// CZOrderSlots: brings other processes' windows back into a given z-order without waiting on any
// of them. A window's place is changed by its own thread, so asynchronous "bring to top" requests
// to several processes run in no fixed order and would pile the windows up wrongly unless each
// waited for the one before. Instead each window is asked to move directly below a hidden window
// of this thread that marks its slot: the markers do not move while the requests run, so the
// requests run in parallel, in any order, and the windows end in slot order. A thread carries out
// its requests in the order they were sent, so a run of neighbours of one thread needs one slot:
// its top window goes below the marker and each of the others below its neighbour above. UI
// thread; the markers are kept for the next switch.
#pragma once
#include <windows.h>
#include <vector>

class CZOrderSlots {
 public:
  CZOrderSlots() = default;
  CZOrderSlots(const CZOrderSlots&) = delete;
  CZOrderSlots& operator=(const CZOrderSlots&) = delete;
  ~CZOrderSlots();

  // Brings the visible windows of `order` (bottom first) into that order where they are not in it
  // already. Returns once they are, or after a bounded wait (a window that stops answering keeps
  // its place).
  void Restore(const std::vector<HWND>& order);

  // Puts `count` slot markers at the top of the non-topmost windows, slot 0 lowest; false when
  // they could not be created. Marker(i) is valid until the next call. With `stacked` (the windows
  // about to be stacked against the markers, sorted), markers that are in slot order and have no
  // other visible window above their lowest (topmost ones aside) keep their places: they are as
  // good as on top, and moving them costs a call each.
  bool Prepare(size_t count, const std::vector<HWND>* stacked = nullptr);
  HWND Marker(size_t i) const { return markers_[i]; }

  // The runs of neighbours of one thread in `threads[first..]`, bottom first: run r is
  // [starts[r], starts[r + 1]); the last element is threads.size().
  static std::vector<size_t> ThreadRuns(const std::vector<DWORD>& threads, size_t first);

  // True when the windows of `order` (bottom first) stand in that order.
  static bool InOrder(const std::vector<HWND>& order);
  // The same against a stack already read (top first, as EnumWindows gives it).
  static bool InOrder(const std::vector<HWND>& order, const std::vector<HWND>& topFirst);

 private:
  bool AsGoodAsOnTop(size_t count, const std::vector<HWND>& stacked) const;
  std::vector<HWND> markers_;
};
