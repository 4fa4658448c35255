// PLISEX.dll loaded the way a setup program loads it, its exports called against the main
// program's stand-in (mutex, hWindowInstance, message-handler window).
#include "MainStandIn.h"
#include "plWire.h"
#include <gtest/gtest.h>

namespace {

using NoArgFn = int(WINAPI*)();
using ExecuteFn = int(WINAPI*)(const char*);

class PlisexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    dll_ = LoadLibraryA(plt::BinPath("PLISEX.dll").c_str());
    ASSERT_TRUE(dll_);
    isRunning_ = reinterpret_cast<NoArgFn>(GetProcAddress(dll_, "IsRunning"));
    stop_ = reinterpret_cast<NoArgFn>(GetProcAddress(dll_, "StopPlurana"));
    execute_ = reinterpret_cast<ExecuteFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "Execute")));
    ASSERT_TRUE(isRunning_ && stop_ && execute_);
  }
  void TearDown() override {
    if (dll_) FreeLibrary(dll_);
    plt::ResetStoredState();
  }
  // Calls StopPlurana and measures how long it took.
  int TimedStop(DWORD* ms) {
    DWORD start = GetTickCount();
    int result = stop_();
    *ms = GetTickCount() - start;
    return result;
  }
  static void RecordWindow(HWND window) {
    plt::SetDword("Settings", PL_REG_HWND, DWORD(reinterpret_cast<UINT_PTR>(window)));
  }

  HMODULE dll_ = nullptr;
  NoArgFn isRunning_ = nullptr;
  NoArgFn stop_ = nullptr;
  ExecuteFn execute_ = nullptr;
};

// Dispatches every message posted to this thread so far: a marker posted now comes after them,
// since posted messages are taken in order.
void HandlePostedSoFar() {
  const UINT marker = WM_APP + 0x3A7;
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0));
  MSG msg;
  // The marker is already queued: GetMessage never waits past it.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == marker) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The mutex of a running main program, held by the test itself.
struct HeldMutex {
  HANDLE h = CreateMutexA(nullptr, TRUE, PL_MUTEX_NAME);
  ~HeldMutex() {
    if (h) CloseHandle(h);
  }
};

TEST_F(PlisexTest, IsRunningFollowsTheMainProgram) {
  EXPECT_EQ(isRunning_(), 0);
  {
    MainStandIn main;
    ASSERT_TRUE(main.Started());
    EXPECT_EQ(isRunning_(), 1);
    PostMessageA(main.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(main.Proc().WaitExit(5000));
  }
  EXPECT_EQ(isRunning_(), 0);
}

TEST_F(PlisexTest, StopPluranaClosesTheMainProgram) {
  MainStandIn main;
  ASSERT_TRUE(main.Started());
  DWORD ms = 0;
  EXPECT_EQ(TimedStop(&ms), 1);
  EXPECT_LT(ms, 4000u) << "closed at once, not after the five-second wait";
  EXPECT_TRUE(main.Proc().WaitExit(5000));
  EXPECT_EQ(main.Received(), std::vector<std::string>{"CLOSE"});
  EXPECT_EQ(isRunning_(), 0);
}

TEST_F(PlisexTest, StopPluranaGivesUpAfterFiveSecondsWhenTheProgramStays) {
  MainStandIn::Options stubborn;
  stubborn.refuseClose = true;
  MainStandIn main(stubborn);
  ASSERT_TRUE(main.Started());
  DWORD ms = 0;
  EXPECT_EQ(TimedStop(&ms), 0);
  EXPECT_GE(ms, 4900u);
  EXPECT_LT(ms, 15000u) << "gives up";
  EXPECT_EQ(main.Received(), std::vector<std::string>{"CLOSE"});
  EXPECT_TRUE(main.Proc().Running());
  EXPECT_TRUE(IsWindow(main.Window()));
}

TEST_F(PlisexTest, StopPluranaDoesNothingWhenNoneRuns) {
  // A message-handler window whose program holds no mutex: not running, so not asked to close.
  MainStandIn::Options noMutex;
  noMutex.mutex = false;
  MainStandIn window(noMutex);
  ASSERT_TRUE(window.Started());
  DWORD ms = 0;
  EXPECT_EQ(TimedStop(&ms), 0);
  EXPECT_LT(ms, 4000u);
  EXPECT_TRUE(window.Received().empty());
  EXPECT_TRUE(window.Proc().Running());
  DWORD recorded = 0;
  EXPECT_TRUE(plt::GetDword("Settings", PL_REG_HWND, &recorded));
  EXPECT_EQ(recorded, DWORD(reinterpret_cast<UINT_PTR>(window.Window())));
}

TEST_F(PlisexTest, StopPluranaWithAnUnusableRecordedWindow) {
  HeldMutex running;
  ASSERT_TRUE(running.h);
  DWORD ms = 0;
  // No value, a value of the wrong type or size: the window cannot be known.
  EXPECT_EQ(TimedStop(&ms), 0);
  plt::SetString("Settings", PL_REG_HWND, "123");
  EXPECT_EQ(TimedStop(&ms), 0);
  // A stale handle that names no window any more: the window is gone, at once.
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gone);
  DestroyWindow(gone);
  RecordWindow(gone);
  EXPECT_EQ(TimedStop(&ms), 1);
  EXPECT_LT(ms, 4000u);
  // A handle that now names another program's window: that window is left alone.
  HWND bystander = CreateWindowExA(0, "STATIC", "PlisexT Bystander", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
  ASSERT_TRUE(bystander);
  RecordWindow(bystander);
  EXPECT_EQ(TimedStop(&ms), 1);
  EXPECT_LT(ms, 4000u);
  HandlePostedSoFar();  // a WM_CLOSE posted by the call would destroy it here
  EXPECT_TRUE(IsWindow(bystander));
  DestroyWindow(bystander);
}

TEST_F(PlisexTest, ExecuteOpensAFile) {
  ASSERT_EQ(FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE), nullptr);
  std::string fixture = plt::BinPath("fakeplmain.exe");
  EXPECT_EQ(execute_(fixture.c_str()), 1);
  HWND started = nullptr;
  EXPECT_TRUE(plt::WaitUntil([&] { return (started = FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE)) != nullptr; }));
  WindowProcessKiller end(started);
  EXPECT_EQ(isRunning_(), 1);

  EXPECT_EQ(execute_(plt::BinPath("no such file.exe").c_str()), 0);
  EXPECT_EQ(execute_(nullptr), 0);
  // A fault inside the call comes back as 0, and the caller goes on.
  EXPECT_EQ(execute_(reinterpret_cast<const char*>(16)), 0);
}

}  // namespace
