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
  bool reaches = true;
  std::string module, commandLine;  // what the answering side writes
  std::string pending[2];
  std::atomic<LONG> answered{0};
  DWORD firstAnswerDelayMs = 0;  // the answering side is busy before its first answer
  bool Hooking() override { return hooking; }
  bool Reaches(DWORD) override { return reaches; }
  LONG Answered() override { return answered; }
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
          if (requests++ == 0) Sleep(channel.firstAnswerDelayMs);
          const std::string& text = msg.wParam == PL_REQ_MODULE ? channel.module : channel.commandLine;
          channel.pending[msg.wParam & 1] = text + "#" + std::to_string(requests);
          channel.answered = LONG(msg.lParam);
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
    EXPECT_EQ(module, channel.module + "#1");
    EXPECT_TRUE(query.GetWindowCommandLine(target.Window(), commandLine));
    EXPECT_EQ(commandLine, channel.commandLine + "#2");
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

// The first request is answered after its wait gave up; that late answer arrives while the second
// request waits, and must not pass for the second's.
TEST(WindowQuery, ALateAnswerIsNotTakenForTheNextRequest) {
  FakeChannel channel;
  channel.module = "C:\\apps\\editor.exe";
  channel.firstAnswerDelayMs = 600;
  DWORD timeout = 0;  // a 200 ms limit
  int platform = 5;
  CWindowQuery query(channel, timeout, platform);
  Target target(channel, true);
  std::string text;
  EXPECT_FALSE(query.GetWindowModule(target.Window(), text)) << "the first answer comes too late";
  timeout = 100;  // 3 s: the late answer and the right one both come within it
  EXPECT_TRUE(query.GetWindowModule(target.Window(), text));
  EXPECT_EQ(text, channel.module + "#2") << "the answer to the second request, not the late one";
}

TEST(WindowQuery, AProcessTheHooksDoNotRunInIsNotAsked) {
  FakeChannel channel;
  channel.reaches = false;
  DWORD timeout = 100;
  int platform = 5;
  CWindowQuery query(channel, timeout, platform);
  Target target(channel, true);
  std::string text;
  EXPECT_FALSE(query.GetWindowModule(target.Window(), text));
  EXPECT_EQ(target.requests, 0) << "no request, so no wait for an answer that cannot come";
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
