// Helpers of the end-to-end tests: test-application processes and switching pl.exe the way a
// user's second start does.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include "FakeShell.h"
#include "TestApp.h"
#include "TestSupport.h"
#include "plWire.h"

namespace e2e {

// One testapp.exe process with its control window; ended with the object.
class TestApp {
 public:
  TestApp() {
    proc_.Start("\"" + plt::BinPath(PLTA_EXE) + "\"", false);
    plt::WaitUntil([&] { return (control_ = plfx::TestAppControl(proc_.Pid())) != nullptr; }, 30000);
  }
  HWND Create(const std::string& description) { return control_ ? plfx::TestAppCreate(control_, description) : nullptr; }
  bool Command(const std::string& command) { return control_ && plfx::Send(control_, command) != 0; }
  plt::Process& Proc() { return proc_; }

 private:
  plt::Process proc_;
  HWND control_ = nullptr;
};

// Replaces whatever fake shell runs by one started with these arguments (its own taskbar, its
// items); true once it answers, which it does after the command line's items are in.
inline bool ReplaceShell(plt::Process& shell, const std::string& arguments) {
  if (HWND progman = plfx::FakeShellProgman()) {
    PostMessageA(progman, WM_CLOSE, 0, 0);
    if (!plt::WaitUntil([] { return plfx::FakeShellProgman() == nullptr; }, 10000)) return false;
  }
  shell.Start("\"" + plt::BinPath(PLFS_EXE) + "\" " + arguments, false);
  return plt::WaitUntil([] { return plfx::Send(plfx::FakeShellProgman(), "ping", nullptr, 1000) == 1; }, 20000);
}

// Starts "pl.exe <desktop>": the second instance forwards the request to the running one.
inline void RequestSwitch(int desktop) {
  plt::Process second("\"" + plt::BinPath("pl.exe") + "\" " + std::to_string(desktop), false);
  second.WaitExit(10000);
}

// Waits until the running instance has recorded desktop - 1 as current (the end of a switch).
// duringWait runs at every poll.
inline bool WaitCurrent(int desktop, DWORD timeoutMs = 20000, const std::function<void()>& duringWait = nullptr) {
  return plt::WaitUntil([&] {
    if (duringWait) duringWait();
    DWORD current = 99;
    return plt::GetDword("Settings", "CurrentDesktop", &current) && current == DWORD(desktop - 1);
  }, timeoutMs);
}

inline bool SwitchTo(int desktop, DWORD timeoutMs = 20000) {
  RequestSwitch(desktop);
  return WaitCurrent(desktop, timeoutMs);
}

// Presses the keys together on the keyboard (SendInput): down in order, up in reverse order.
inline void Press(std::initializer_list<WORD> keys) {
  std::vector<INPUT> in;
  for (WORD k : keys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    in.push_back(i);
  }
  for (auto it = keys.end(); it != keys.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
}

// Moves the pointer to `at` as the mouse does (SendInput) and waits until it is there.
inline bool MovePointer(POINT at) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(INPUT));
  return plt::WaitUntil([&] {
    POINT now{};
    GetCursorPos(&now);
    return abs(now.x - at.x) <= 1 && abs(now.y - at.y) <= 1;
  }, 5000);
}

// Presses or releases mouse buttons where the pointer is (MOUSEEVENTF_LEFTDOWN and the like).
inline void MouseButton(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof(INPUT));
}

inline bool Visible(HWND w) { return IsWindow(w) && IsWindowVisible(w); }

// Makes w the foreground window (asked again until it is); false when it never becomes it.
inline bool Activate(HWND w) {
  return plt::WaitUntil([&] {
    SetForegroundWindow(w);
    return GetForegroundWindow() == w;
  });
}

// The QRW\PL\DesktopMap property of a window (0 when unmapped).
inline DWORD MapOf(HWND w) { return DWORD(reinterpret_cast<UINT_PTR>(GetPropA(w, PL_PROP_DESKTOP_MAP))); }

// Number of entries of the recovery record of slot s (0 when it has none).
inline DWORD RecoveryCount(int slot) {
  DWORD n = 0;
  plt::GetDword(("Settings\\Desktop" + std::to_string(slot + 1) + "\\Recovery").c_str(), "Windows", &n);
  return n;
}

// The handles named by the recovery record of slot s.
inline std::vector<HWND> RecoveryWindows(int slot) {
  std::vector<HWND> windows;
  std::string key = "Settings\\Desktop" + std::to_string(slot + 1) + "\\Recovery";
  for (DWORD k = 0, n = RecoveryCount(slot); k < n; ++k) {
    char name[16];
    wsprintfA(name, "Window%02lu", k);
    DWORD h = 0;
    if (plt::GetDword(key.c_str(), name, &h)) windows.push_back(HWND(UINT_PTR(h)));
  }
  return windows;
}

// Sends a message to pl.exe the way another program does; the result, or -1 without an answer.
inline LRESULT Ask(HWND pl, UINT msg, WPARAM wp, LPARAM lp, DWORD timeoutMs = 10000) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(pl, msg, wp, lp, SMTO_NORMAL, timeoutMs, &result)) return -1;
  return LRESULT(result);
}

// The current desktop as pl.exe records it at the end of a switch (99 before the first one).
inline DWORD CurrentDesktop() {
  DWORD current = 99;
  plt::GetDword("Settings", "CurrentDesktop", &current);
  return current;
}

inline RECT Rect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// True when a lies above b in the z-order.
inline bool Above(HWND a, HWND b) {
  for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (w == a) return true;
  return false;
}

// The fixture of the end-to-end tests: every test starts from an empty registry, with pl.exe's log
// (when a test turns logging on with DebugLevel) going to the fixture's own file, deleted first, so
// that a test can read what the program did and a failing one can be read afterwards.
class Session : public testing::Test {
 protected:
  explicit Session(const char* log) : log_(log) {}
  void SetUp() override {
    plt::ResetStoredState();
    DeleteFileA(log_);
    plt::SetString("Settings", "DebugFile", log_);
  }
  void EnableLog(DWORD level) const { plt::SetDword("Settings", "DebugLevel", level); }
  // pl.exe logging at level 4 (its start-up warning about the level is answered).
  std::unique_ptr<plt::Plurana> StartLogged() const {
    EnableLog(4);
    return std::make_unique<plt::Plurana>("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  }
  bool LogHas(const std::string& text) const {
    for (const auto& line : plt::ReadLines(log_))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // For a check that nothing happened: returns once pl.exe has handled everything posted to it
  // before, by posting a code it ignores (and logs at level 4 or more) and waiting for its line,
  // then a sent round trip, so that the whole dispatch of the marker is over too.
  bool Settle(HWND pl) const {
    static LPARAM serial = 0x5E771E;
    LPARAM mark = ++serial;
    PostMessageA(pl, PL_WM_EXTERNAL, kIgnoredCode, mark);
    std::string line = "Entered CPLMain::OnExternalMessage(" + std::to_string(kIgnoredCode) + ", " + std::to_string(mark) + ")";
    return plt::WaitUntil([&] { return LogHas(line); }, 20000) && Ask(pl, WM_NULL, 0, 0, 20000) != -1;
  }
  const char* const log_;

 private:
  static constexpr UINT kIgnoredCode = 999;
};

}  // namespace e2e
