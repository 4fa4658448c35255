// CIconLayout: the desktop icon layout on the screen. There is one real desktop list view (the
// shell's), so a desktop's set (CIconSets) is shown by moving each icon to its stored position or
// out of sight to (4096, 4096). The work inside the shell's process is asked of the hooks library
// (requests 10 and 3 of the registered message) and travels through its memory block; this class
// issues one such request at a time, waits for its event with the Explorer time-out (asking the
// user whether to keep waiting), and reads the result back. UI thread only; every failure is
// logged and reported as false.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "IconSets.h"

class CIconLayout {
 public:
  // Answers a question box: text, caption, MessageBox flags; returns IDYES or IDNO.
  using Ask = std::function<int(const char* text, const char* caption, UINT flags)>;
  struct Environment {
    void* memoryBlock = nullptr;      // the hooks library's block (131072 bytes), null when missing
    size_t blockSize = 0;
    UINT plMessage = 0;               // the registered message "QRW\PL"
    HANDLE getEvent = nullptr;        // "QRW-PL-IconGetCompletionEvent"
    HANDLE saveEvent = nullptr;       // "QRW-PL-IconSaveCompletionEvent"
    HANDLE loadEvent = nullptr;       // "QRW-PL-IconLoadCompletionEvent"
    int platform = 0;
    // True when the hooks inside the window's process answer requests (a shell that still has an
    // older copy of the hooks library mapped never would): asked before each piece of icon work.
    std::function<bool(HWND)> hooksAnswer;
  };

  CIconLayout(CIconSets& sets, const DWORD& explorerTimeout, const bool& multipleMonitors, Ask ask);
  void SetEnvironment(const Environment& env) { env_ = env; }

  HWND GetDesktopIconWindow();
  bool CheckIconArrangement();
  bool GetDesktopIconNames(std::vector<std::string>& names);
  // Shows set d on the screen. Without wait the restore is left running: WaitForPending collects it.
  bool LoadDesktopIcons(int d, bool wait);
  // Reads the screen into set d (and the registry). Without wait, WaitForPending collects it.
  bool SaveDesktopIcons(int d, bool wait);
  bool WaitForIconCompletion(bool restore, int d);
  // Waits for the request that LoadDesktopIcons or SaveDesktopIcons left running; true when none.
  bool WaitForPending();
  void AdjustIconPosition(POINT& position) const;

 private:
  enum class Pending { None, Save, Restore };
  // Waits in passes of 200 ms plus 200 ms (list: stepCountMs 200, icon work: 400) until the event
  // is set; after the Explorer time-out the user may keep waiting. False when given up.
  bool WaitForShell(HANDLE event, DWORD stepCountMs, const char* who);
  bool Post(HWND list, WPARAM request, LPARAM argument, const char* who);
  // True (logged) while a request of a switch waits to be collected: no other may start.
  bool Busy(const char* who) const;
  // The desktop list view when the hooks run in its process; null (logged as who) otherwise.
  HWND ServedListView(const char* who);
  void SetCount(LONG count);
  LONG Count() const;

  CIconSets& sets_;
  const DWORD& explorerTimeout_;
  const bool& multipleMonitors_;
  Ask ask_;
  Environment env_;
  HWND listView_ = nullptr;  // cached while it stays a window
  Pending pending_ = Pending::None;
  int pendingDesktop_ = 0;
  bool restoreShort_ = false;  // the last restore left out entries that did not fit the block
};
