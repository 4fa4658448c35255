// The running main program as plcmd and PLISEX see it, played by fakeplmain.exe: its window, its
// mutex, its hWindowInstance value, and the protocol messages it received (as text lines). The
// process is ended when the object goes away. Test thread only; failures show as Started() false.
#pragma once
#include "TestSupport.h"
#include <string>
#include <vector>

class MainStandIn {
 public:
  struct Options {
    LRESULT reply = 0;         // result of the move and copy messages
    bool refuseClose = false;  // WM_CLOSE is recorded but does not end it (a modal dialog in the way)
    bool mutex = true;         // holds "PluranaMutex"
  };
  MainStandIn() : MainStandIn(Options{}) {}
  explicit MainStandIn(const Options& options);
  ~MainStandIn();

  bool Started() const { return window_ != nullptr; }
  HWND Window() const { return window_; }
  plt::Process& Proc() { return proc_; }

  // What arrived so far, one line each: MoveLine/CopyLine for the move and copy messages, "CLOSE"
  // for WM_CLOSE.
  std::vector<std::string> Received() const;
  void ClearReceived() const;
  static std::string MoveLine(HWND window, int desktop);
  static std::string CopyLine(HWND window, int desktop);

 private:
  std::string log_;
  plt::Process proc_;
  HWND window_ = nullptr;
};

// Ends the process that owns window (started by something other than the test) when it goes away.
class WindowProcessKiller {
 public:
  explicit WindowProcessKiller(HWND window) : window_(window) {}
  ~WindowProcessKiller();
  WindowProcessKiller(const WindowProcessKiller&) = delete;
  WindowProcessKiller& operator=(const WindowProcessKiller&) = delete;

 private:
  HWND window_;
};

// The top-level message-handler window that process pid owns, or null.
HWND FindMainWindowOf(DWORD pid);
