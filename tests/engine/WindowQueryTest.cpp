// CWindowQuery against real windows and the real completion event, with the hooks library's side
// played by a window of another thread that answers the registered message.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "WindowQuery.h"
#include "plWire.h"

namespace {

// The hooks library's shared fields, as the answering side fills them.
struct FakeChannel : IHooksChannel {
  bool hooking = true;
  std::string module, commandLine;  // what the answering side writes
  std::string pending[2];
  bool Hooking() override { return hooking; }
  UINT Message() override { return RegisterWindowMessageA(PL_REGISTERED_MESSAGE); }
  void ClearReply() override {}
  void ClearText(UINT request) override { pending[request & 1].clear(); }
  std::string TakeText(UINT request) override { return pending[request & 1]; }
};

// A window on its own thread; with `answer` it carries out requests 0 and 1 like a hooked process.
class Target {
 public:
  Target(FakeChannel& channel, bool answer, const char* cls = "PlQueryTarget") {
    thread_ = std::thread([=, &channel] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = cls;
      RegisterClassA(&wc);
      HWND w = CreateWindowExA(0, cls, "target", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
      window_ = w ? w : HWND(1);
      UINT request = channel.Message();
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == request && answer) {
          ++requests;
          channel.pending[msg.wParam & 1] = msg.wParam == PL_REQ_MODULE ? channel.module : channel.commandLine;
          HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, PL_EVENT_MESSAGE_COMPLETION);
          SetEvent(done);
          CloseHandle(done);
          continue;
        }
        DispatchMessageA(&msg);
      }
      DestroyWindow(w);
    });
    for (int i = 0; i < 5000 && !window_; ++i) Sleep(1);
  }
  ~Target() {
    PostThreadMessageA(GetWindowThreadProcessId(window_, nullptr), WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND Window() const { return window_; }
  std::atomic<int> requests{0};

 private:
  std::thread thread_;
  std::atomic<HWND> window_{nullptr};
};

TEST(WindowQuery, AnswersAreFetchedOnceAndCached) {
  FakeChannel channel;
  channel.module = "C:\\apps\\editor.exe";
  channel.commandLine = "editor.exe /x";
  DWORD timeout = 15;
  int platform = 5;
  CWindowQuery query(channel, timeout, platform);
  Target target(channel, true);

  for (int round = 0; round < 2; ++round) {
    std::string module, commandLine;
    EXPECT_TRUE(query.GetWindowModule(target.Window(), module));
    EXPECT_EQ(module, channel.module);
    EXPECT_TRUE(query.GetWindowCommandLine(target.Window(), commandLine));
    EXPECT_EQ(commandLine, channel.commandLine);
  }
  EXPECT_EQ(target.requests, 2) << "the second round is answered from the caches";
}

TEST(WindowQuery, NoAnswerWaitsTheLimitAndNoHooksDoNotWait) {
  FakeChannel channel;
  DWORD timeout = 0;
  int platform = 5;
  CWindowQuery query(channel, timeout, platform);
  Target silent(channel, false);
  struct Case {
    DWORD windowTimeout;
    bool hooking;
    DWORD atLeast, below;
  } cases[] = {{0, true, 190, 4000}, {20, true, 590, 4000}, {20, false, 0, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowTimeout);
    timeout = c.windowTimeout;
    channel.hooking = c.hooking;
    std::string text = "unchanged";
    DWORD start = GetTickCount();
    EXPECT_FALSE(query.GetWindowModule(silent.Window(), text));
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.below);
  }
  std::string text;
  EXPECT_FALSE(query.GetWindowModule(HWND(UINT_PTR(0xFFFFFFF0)), text)) << "not a window: no wait";
}

TEST(WindowQuery, ConsoleWindowsNeedNoRequest) {
  FakeChannel channel;
  DWORD timeout = 15;
  int platform = 5;
  CWindowQuery query(channel, timeout, platform);
  Target console(channel, true, "ConsoleWindowClass");
  std::string text;
  EXPECT_TRUE(query.GetWindowCommandLine(console.Window(), text));
  EXPECT_EQ(text, "cmd.exe");
  platform = 2;
  EXPECT_TRUE(query.GetWindowCommandLine(console.Window(), text));
  EXPECT_EQ(text, "command.exe");
  EXPECT_EQ(console.requests, 0);
}

}  // namespace
