// Hook installation (system-wide, once each) and the window helpers, against real windows.
#include "HooksTestSupport.h"
#include "TestSupport.h"
#include "plHooks.h"
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Search state for MatchVisibleWindow: the process id to match, and the window found, which stays
// null when none matches.
struct WindowSearch {
  DWORD pid;
  HWND found;
};

// EnumWindows callback: windows of other processes and hidden windows are skipped by returning
// TRUE; the first visible window of the process is stored and FALSE stops the enumeration.
BOOL CALLBACK MatchVisibleWindow(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<WindowSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != s->pid || !IsWindowVisible(w)) return TRUE;
  s->found = w;
  return FALSE;
}

// Gives the first visible top-level window of the process in enumeration order, or null when the
// process shows none yet.
HWND TopLevelWindowOf(DWORD pid) {
  WindowSearch search{pid, nullptr};
  EnumWindows(MatchVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Windows of this thread, destroyed with the object.
class Windows {
 public:
  // Reverse order destroys later-made windows first; a parent or owner must exist before Make is
  // called with it, so children go before their parents and no handle is already gone when it is
  // reached.
  ~Windows() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) DestroyWindow(*it);
  }
  // The system STATIC class needs no registration; a failed creation returns null and is not
  // recorded for destruction.
  HWND Make(DWORD style, HWND parentOrOwner, DWORD exStyle = 0) {
    HWND w = CreateWindowExA(exStyle, "STATIC", "plHooks test", style, 10, 10, 200, 100, parentOrOwner, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (w) made_.push_back(w);
    return w;
  }

 private:
  std::vector<HWND> made_;
};

TEST(Hooks, InstalledOnceSystemWideAndRemoved) {
  plhInit();
  PlhShared* s = plt::SharedSection();
  ASSERT_NE(s, nullptr);
  plhHook();
  ASSERT_TRUE(plhHooking());
  // The three handles as first installed, to check that the second plhHook leaves them in place.
  HHOOK installed[] = {s->m_hWinProcHook, s->m_hMsgProcHook, s->m_hCbtHook};
  for (HHOOK h : installed) EXPECT_NE(h, nullptr);
  plhHook();  // installs nothing more
  EXPECT_EQ(s->m_hWinProcHook, installed[0]);
  EXPECT_EQ(s->m_hMsgProcHook, installed[1]);
  EXPECT_EQ(s->m_hCbtHook, installed[2]);

  // Windows maps the library into another GUI process, whose messages still get through.
  plt::Process app("notepad.exe");
  HWND appWindow = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (appWindow = TopLevelWindowOf(app.Pid())) != nullptr; }));
  // Posting WM_NULL on each try gives the application messages to process, so the hooks run in it
  // and the library is mapped there.
  EXPECT_TRUE(plt::WaitUntil([&] {
    PostMessageA(appWindow, WM_NULL, 0, 0);
    return plt::ProcessHasModule(app.Pid(), "plHooks.dll");
  }));
  DWORD_PTR result = 0;
  // With SMTO_ABORTIFHUNG and 2000 ms this fails if the application stops answering, for example
  // when a hook blocks its messages.
  EXPECT_TRUE(SendMessageTimeoutA(appWindow, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result));
  Windows mine;
  HWND own = mine.Make(WS_OVERLAPPEDWINDOW, nullptr);
  SetWindowTextA(own, "passed on");
  char text[32] = {};
  // "passed on" is 9 characters, so WM_GETTEXT returns 9 only if the test's own window still gets
  // its messages unchanged.
  EXPECT_EQ(SendMessageA(own, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text)), 9);
  EXPECT_STREQ(text, "passed on");

  // Called twice: the second call is expected to find nothing to remove and leave everything
  // cleared.
  plhUnHook();
  plhUnHook();
  EXPECT_FALSE(plhHooking());
  EXPECT_EQ(s->m_hWinProcHook, nullptr);
  EXPECT_EQ(s->m_hMsgProcHook, nullptr);
  EXPECT_EQ(s->m_hCbtHook, nullptr);
  // After removal the application must still answer within the same limit.
  EXPECT_TRUE(SendMessageTimeoutA(appWindow, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result));
}

TEST(WindowHelpers, FirstNonChildWindow) {
  Windows w;
  HWND top = w.Make(WS_OVERLAPPEDWINDOW, nullptr);
  HWND child = w.Make(WS_CHILD, top);
  HWND grandchild = w.Make(WS_CHILD, child);
  HWND popup = w.Make(WS_POPUP, top);  // owned by top
  HWND popupChild = w.Make(WS_CHILD, popup);
  struct Case {
    const char* name;
    HWND from, expected;
  } cases[] = {
      {"null", nullptr, nullptr},          {"top-level", top, top},      {"child", child, top},
      {"grandchild", grandchild, top},     {"owned pop-up", popup, popup}, {"child of pop-up", popupChild, popup},
  };
  // The case name is streamed into the failure message so a mismatch shows which row failed.
  for (const Case& c : cases) EXPECT_EQ(plhGetFirstNonChildWindow(c.from), c.expected) << c.name;
}

TEST(WindowHelpers, PluranaWindowAndLayering) {
  plhInit();
  Windows w;
  HWND layered = w.Make(WS_POPUP, nullptr, WS_EX_LAYERED);
  EXPECT_TRUE(plhSetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  EXPECT_FALSE(plhSetLayeredWindowAttributes(nullptr, 0, 128, LWA_ALPHA));

  EXPECT_TRUE(plhIsPluranaWindow(layered));
  EXPECT_FALSE(plhIsPluranaWindow(nullptr));
  EXPECT_FALSE(plhIsPluranaWindow(reinterpret_cast<HWND>(0x7FFF0)));  // no such window
  // Another process sees this window as the main program's.
  std::ostringstream args;
  // The handle is written in hex because the probe reads it back with strtoul in base 16.
  args << "\"" << plt::BinPath("plHooksProbe.exe") << "\" is-plurana-window " << std::hex
       << reinterpret_cast<UINT_PTR>(layered);
  std::string out;
  // Exit code 0 means the probe accepted every command; ProbeValue then picks the value from its
  // "plurana-window" output line.
  ASSERT_EQ(plt::RunAndCapture(args.str(), &out), 0);
  EXPECT_EQ(plt::ProbeValue(out, "plurana-window"), "1");
}

}  // namespace
