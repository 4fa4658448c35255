#include "ZOrderSlots.h"
#include <algorithm>
#include "framework/Window.h"
#include "plDebug.h"

namespace {

constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
constexpr DWORD kResendMs = 100;  // a round ends when nothing has moved for this long
constexpr DWORD kCheckMs = 2;
constexpr DWORD kLimitMs = 1000;

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

std::vector<HWND> TopFirst() {
  std::vector<HWND> z;
  EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&z));
  return z;
}

}  // namespace

CZOrderSlots::~CZOrderSlots() {
  for (HWND m : markers_) DestroyWindow(m);
}

bool CZOrderSlots::AsGoodAsOnTop(size_t count, const std::vector<HWND>& stacked) const {
  size_t met = 0;  // from the top the markers must come in the order count - 1, ..., 0
  for (HWND w : TopFirst()) {
    if (met == count) return true;
    if (w == markers_[count - 1 - met]) {
      ++met;
    } else if (std::find(markers_.begin(), markers_.end(), w) != markers_.end() ||
               std::binary_search(stacked.begin(), stacked.end(), w) || !IsWindowVisible(w) ||
               (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
      continue;
    } else {
      return false;
    }
  }
  return met == count;
}

bool CZOrderSlots::Prepare(size_t count, const std::vector<HWND>* stacked) {
  while (markers_.size() < count) {
    // Never shown: a marker takes a place in the z-order and nothing else.
    HWND m = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             CWindow::ModuleInstance(), nullptr);
    if (!m) {
      pldLog(1, "CZOrderSlots: Failed to create a slot marker, error=%d", int(GetLastError()));
      return false;
    }
    markers_.push_back(m);
  }
  if (stacked && AsGoodAsOnTop(count, *stacked)) return true;
  for (size_t i = 0; i < count; ++i) SetWindowPos(markers_[i], HWND_TOP, 0, 0, 0, 0, kKeepPlace);
  return true;
}

std::vector<size_t> CZOrderSlots::ThreadRuns(const std::vector<DWORD>& threads, size_t first) {
  std::vector<size_t> starts;
  for (size_t i = first; i < threads.size(); ++i)
    if (i == first || threads[i] != threads[i - 1]) starts.push_back(i);
  starts.push_back(threads.size());
  return starts;
}

bool CZOrderSlots::InOrder(const std::vector<HWND>& order) { return InOrder(order, TopFirst()); }

bool CZOrderSlots::InOrder(const std::vector<HWND>& order, const std::vector<HWND>& topFirst) {
  size_t left = order.size();  // from the top, the windows must come in reverse order
  for (HWND w : topFirst)
    if (left && w == order[left - 1]) --left;
  return left == 0;
}

void CZOrderSlots::Restore(const std::vector<HWND>& order) {
  std::vector<HWND> live;
  for (HWND w : order)
    if (IsWindow(w) && IsWindowVisible(w)) live.push_back(w);
  if (live.size() < 2) return;
  std::vector<DWORD> threads;
  for (HWND w : live) threads.push_back(GetWindowThreadProcessId(w, nullptr));
  // Each round keeps the lowest windows that already stand in order where they are and puts the
  // rest into slots above them. Another round follows when something moved meanwhile (a late
  // show command brings its window to the top again). A request of an earlier round may still be
  // on its way when a later round starts; every window that was ever sent one is sent one again
  // in each later round, so that the last request each window carries out is of the same round
  // and the stack ends in order even when the wait below gives up first.
  DWORD start = GetTickCount();
  size_t lowestSent = live.size();
  for (;;) {
    std::vector<HWND> z = TopFirst();
    auto depth = [&](HWND w) { return std::find(z.begin(), z.end(), w) - z.begin(); };
    size_t first = 1;
    for (long above = depth(live[0]); first < live.size(); ++first) {
      long d = depth(live[first]);
      if (d >= above) break;
      above = d;
    }
    if (first == live.size()) return;
    if (GetTickCount() - start > kLimitMs) {
      pldLog(2, "CPLMain::ShowDesktop: Windows not back in their z-order after %lu ms", GetTickCount() - start);
      return;
    }
    first = lowestSent = std::min(first, lowestSent);
    std::vector<size_t> runStart = ThreadRuns(threads, first);
    if (!Prepare(runStart.size() - 1)) return;
    for (size_t r = 0; r + 1 < runStart.size(); ++r)
      for (size_t i = runStart[r + 1]; i-- > runStart[r];)
        SetWindowPos(live[i], i + 1 == runStart[r + 1] ? markers_[r] : live[i + 1], 0, 0, 0, 0,
                     kKeepPlace | SWP_ASYNCWINDOWPOS);
    // The next round waits while the requests are still being carried out (the stack keeps
    // changing): sending more to processes that are behind would only pile up their work.
    DWORD moved = GetTickCount();
    for (std::vector<HWND> before = TopFirst(), now; !InOrder(live, before); before.swap(now)) {
      DWORD tick = GetTickCount();
      if (tick - moved >= kResendMs || tick - start > kLimitMs) break;
      Sleep(kCheckMs);
      now = TopFirst();
      if (now != before) moved = GetTickCount();
    }
  }
}
