// The hook procedures at work in other processes: this test process plays the main program
// (plhInit, a notify window, the completion events, plhHook) and watches what the hooks post while
// test applications, notepad and the probe's counting window are driven from here.
#include "HooksTestSupport.h"
#include "TestApp.h"
#include "TestSupport.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhShowBatch.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<UINT, LPARAM>> g_reports;

LRESULT CALLBACK NotifyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == PL_WM_EXTERNAL) {
    g_reports.emplace_back(UINT(wp), lp);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

void Key(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(in));
}

// Keys held down through SendInput, released with the object (also on a failed assertion). A
// keyboard sends the left or right key; Wine keeps the pressed-since bit only for those.
class HeldKeys {
 public:
  explicit HeldKeys(std::vector<WORD> keys) : keys_(std::move(keys)) {
    for (WORD k : keys_) Key(k, true);
  }
  ~HeldKeys() {
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) Key(*it, false);
  }

 private:
  std::vector<WORD> keys_;
};

class Tracking : public testing::Test {
 protected:
  void SetUp() override {
    plhInit();
    WNDCLASSA wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PlHooksTestNotify";
    RegisterClassA(&wc);
    notify_ = CreateWindowExA(0, wc.lpszClassName, "notify", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
    const char* names[] = {PL_EVENT_MESSAGE_COMPLETION, PL_EVENT_ICON_GET_COMPLETION, PL_EVENT_ICON_SAVE_COMPLETION,
                           PL_EVENT_ICON_LOAD_COMPLETION};
    for (int i = 0; i < 4; ++i) events_[i] = CreateEventA(nullptr, TRUE, FALSE, names[i]);
    plhSetNotifyWindow(notify_);
    plhEnableOrphanTracking(TRUE);
    plhSetSwitching(FALSE);
    plhHook();
    g_reports.clear();
  }
  void TearDown() override {
    plhSetSwitching(FALSE);
    plhUnHook();
    plhSetNotifyWindow(nullptr);
    DestroyWindow(notify_);
    for (HANDLE e : events_) CloseHandle(e);
  }

  // A test application with its control window, ended with the test.
  HWND StartTestApp(plt::Process& app, const std::string& args = "") {
    app.Start("\"" + plt::BinPath(PLTA_EXE) + "\"" + args, false);
    HWND control = nullptr;
    plt::WaitUntil([&] { return (control = plfx::TestAppControl(app.Pid())) != nullptr; }, 10000);
    return control;
  }
  // The probe's counting window, and its count of one message.
  HWND StartProbeWindow(plt::Process& probe, const char* title) {
    probe.Start("\"" + plt::BinPath("plHooksProbe.exe") + "\" window \"" + title + "\"", false);
    HWND w = nullptr;
    plt::WaitUntil([&] { return (w = plt::FindTopWindow(title, probe.Pid())) != nullptr; }, 10000);
    return w;
  }
  static LRESULT Received(HWND w, UINT message) {
    DWORD_PTR n = 0;
    SendMessageTimeoutA(w, WM_APP, message, 0, SMTO_NORMAL, 5000, &n);
    return LRESULT(n);
  }
  // Posts a marker behind whatever was posted to w before and waits until w's procedure got it:
  // everything posted earlier has then been through the hooks.
  bool Settle(HWND w) {
    LRESULT before = Received(w, WM_USER + 77);
    PostMessageA(w, WM_USER + 77, 0, 0);
    bool done = plt::WaitUntil([&] { return Received(w, WM_USER + 77) > before; });
    plt::Pump(0);
    return done;
  }

  // w is the foreground window and its thread has handled the activation.
  static bool ForegroundSettled(HWND w) {
    SetForegroundWindow(w);
    if (!plt::WaitUntil([&] { return GetForegroundWindow() == w; })) return false;
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored) != 0;
  }

  bool Reported(UINT code, LPARAM value) const {
    return std::find(g_reports.begin(), g_reports.end(), std::make_pair(code, value)) != g_reports.end();
  }
  bool WaitReport(UINT code, HWND w, DWORD timeoutMs = 5000) {
    return plt::WaitUntil([&] { return Reported(code, LPARAM(w)); }, timeoutMs);
  }
  bool AnyReport(UINT code) const {
    return std::any_of(g_reports.begin(), g_reports.end(), [&](const auto& r) { return r.first == code; });
  }

  // The window extension menu that a request or a click opened in process pid is there; it is
  // closed again (the test goes on with the process).
  static bool CloseMenuOf(DWORD pid) {
    HWND menu = nullptr;
    auto find = [&] {
      menu = nullptr;
      while ((menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(menu, &owner);
        if (owner == pid && IsWindowVisible(menu)) return true;
      }
      return false;
    };
    if (!plt::WaitUntil(find)) return false;
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    return plt::WaitUntil([&] { return !find(); });
  }

  // Posts a request of the registered message and waits for the event (false on time-out).
  bool Request(HWND target, WPARAM request, LPARAM argument = 0, int event = 0, DWORD timeoutMs = 5000) {
    ResetEvent(events_[event]);
    PostMessageA(target, plhGetPLMessage(), request, argument);
    return WaitForSingleObject(events_[event], timeoutMs) == WAIT_OBJECT_0;
  }

  HWND notify_ = nullptr;
  HANDLE events_[4] = {};
};

TEST_F(Tracking, ActivationIsReportedExceptDuringASwitch) {
  plt::Process app;
  HWND control = StartTestApp(app);
  ASSERT_NE(control, nullptr);
  HWND a = plfx::TestAppCreate(control, "window name=a title=ActA");
  HWND b = plfx::TestAppCreate(control, "window name=b title=ActB x=400");
  ASSERT_TRUE(a && b);

  SetForegroundWindow(a);
  EXPECT_TRUE(WaitReport(EXT_WINDOW_ACTIVATED, a));
  SetForegroundWindow(b);
  EXPECT_TRUE(WaitReport(EXT_WINDOW_DEACTIVATED, a));
  EXPECT_TRUE(WaitReport(EXT_WINDOW_ACTIVATED, b));

  ASSERT_TRUE(plfx::Send(control, "ping"));  // the reports of b's activation are all in
  plt::Pump(0);
  plhSetSwitching(TRUE);
  g_reports.clear();
  SetForegroundWindow(a);
  ASSERT_TRUE(plt::WaitUntil([&] { return GetForegroundWindow() == a; }));
  ASSERT_TRUE(plfx::Send(control, "ping"));  // handled after the activation
  plt::Pump(0);
  for (const auto& r : g_reports) ADD_FAILURE() << "reported during a switch: " << r.first << " " << r.second;
  EXPECT_TRUE(IsWindow(a)) << "nor is the activation held up";
}

TEST_F(Tracking, DestroyRemovesTheTrackingPropertiesAndReportsTopLevelWindowsOnly) {
  const char* props[] = {PL_PROP_RELOCATED, PL_PROP_ROLLED_UP, PL_PROP_ROLL_DOWN_HEIGHT, PL_PROP_SYSMENU,
                         PL_PROP_CREATED,   PL_PROP_DESKTOP_MAP, PL_PROP_IGNORED};
  plt::Process app;
  HWND control = StartTestApp(app);
  ASSERT_NE(control, nullptr);
  HWND top = plfx::TestAppCreate(control, "window name=t title=Top");
  HWND child = plfx::TestAppCreate(control, "window name=c title=Child style=0x50000000 owner=t x=0 y=0 w=50 h=50");
  ASSERT_TRUE(top && child);
  ASSERT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
  auto setAll = [&](HWND w) {
    for (const char* p : props) SetPropA(w, p, HANDLE(1));
  };
  auto count = [&](HWND w) {
    int n = 0;
    for (const char* p : props) n += GetPropA(w, p) != nullptr;
    return n;
  };
  struct Case {
    const char* name;
    HWND window;
    bool sent;      // sent to the window procedure, else posted to the queue
    bool removed;   // the properties go
    bool reported;  // code 4 is posted
  } cases[] = {
      {"sent to a child", child, true, true, false},
      {"posted to a child", child, false, false, false},
      {"posted to a top-level window", top, false, true, true},
  };
  for (const Case& c : cases) {
    setAll(c.window);
    ASSERT_EQ(count(c.window), 7) << c.name;
    g_reports.clear();
    DWORD_PTR ignored = 0;
    if (c.sent)
      SendMessageTimeoutA(c.window, WM_DESTROY, 0, 0, SMTO_NORMAL, 5000, &ignored);
    else
      PostMessageA(c.window, WM_DESTROY, 0, 0);
    EXPECT_EQ(plt::WaitUntil([&] { return count(c.window) == 0; }, c.removed ? 5000 : 300), c.removed) << c.name;
    if (c.reported) {
      EXPECT_TRUE(WaitReport(EXT_WINDOW_DESTROYED, c.window)) << c.name;
    } else {
      EXPECT_FALSE(Reported(EXT_WINDOW_DESTROYED, LPARAM(c.window))) << c.name;
    }
  }
}

TEST_F(Tracking, PopupOfAHiddenOwnerIsReportedWhileOrphanTrackingIsOnAndNoSwitchRuns) {
  plt::Process app;
  HWND control = StartTestApp(app);
  ASSERT_NE(control, nullptr);
  HWND owner = plfx::TestAppCreate(control, "window name=o title=Owner");
  HWND popup = plfx::TestAppCreate(control, "popup name=p title=Popup owner=o show=noactivate x=300 y=300");
  ASSERT_TRUE(owner && popup);
  // The frame is painted (WM_NCPAINT) before the window is validated: once the update region is
  // empty again, whatever the hooks posted for the paint is in this thread's queue.
  auto repaint = [&] {
    g_reports.clear();
    RedrawWindow(popup, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
    bool painted = plt::WaitUntil([&] { return !GetUpdateRect(popup, nullptr, FALSE); });
    plt::Pump(0);
    return painted;
  };
  struct Case {
    const char* name;
    bool ownerVisible, tracking, switching, reported;
  } cases[] = {
      {"owner visible", true, true, false, false},
      {"owner hidden", false, true, false, true},
      {"orphan tracking off", false, false, false, false},
      {"during a switch", false, true, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plfx::Send(control, c.ownerVisible ? "show o show=noactivate" : "hide o"));
    ASSERT_TRUE(plt::WaitUntil([&] { return bool(IsWindowVisible(owner)) == c.ownerVisible; }));
    plhEnableOrphanTracking(c.tracking);
    plhSetSwitching(c.switching);
    ASSERT_TRUE(repaint()) << c.name;
    EXPECT_EQ(Reported(EXT_REROUTE_POPUP, LPARAM(popup)), c.reported) << c.name;
  }
}

TEST_F(Tracking, ModuleAndCommandLineOfOtherProcesses) {
  plt::Process app, notepad("notepad.exe");
  HWND control = StartTestApp(app);
  ASSERT_NE(control, nullptr);
  HWND np = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (np = FindWindowA("Notepad", nullptr)) != nullptr; }, 10000));
  struct Case {
    const char* name;
    HWND target;
    const char* module;   // file name at the end of the module path
    const char* command;  // text in the command line
  } cases[] = {{"test application", control, "\\testapp.exe", "testapp.exe"},
               {"notepad", np, "\\notepad.exe", "notepad"}};
  for (const Case& c : cases) {
    char text[PLH_PATH_SIZE] = "unchanged";
    ASSERT_TRUE(Request(c.target, PL_REQ_MODULE)) << c.name;
    plhGetModule(text, sizeof(text));
    std::string module = text;
    CharLowerA(&module[0]);
    EXPECT_GT(module.size(), strlen(c.module)) << c.name;
    EXPECT_EQ(module.substr(module.size() - std::min(module.size(), strlen(c.module))), c.module) << module;

    ASSERT_TRUE(Request(c.target, PL_REQ_COMMAND_LINE)) << c.name;
    plhGetCommandLine(text, sizeof(text));
    std::string command = text;
    CharLowerA(&command[0]);
    EXPECT_NE(command.find(c.command), std::string::npos) << command;
  }
}

TEST_F(Tracking, LongCommandLineIsCutToFitItsField) {
  std::string args;
  while (args.size() < 600) args += " ping";
  plt::Process app;
  HWND control = StartTestApp(app, args);
  ASSERT_NE(control, nullptr);
  PlhShared* s = plt::SharedSection();
  ASSERT_NE(s, nullptr);
  UINT message = plhGetPLMessage();
  ASSERT_TRUE(Request(control, PL_REQ_COMMAND_LINE));
  std::string expected = "\"" + plt::BinPath(PLTA_EXE) + "\"" + args;
  EXPECT_EQ(strnlen(s->m_szCommandLine, PLH_PATH_SIZE), size_t(PLH_PATH_SIZE - 1)) << "cut with its terminator";
  EXPECT_EQ(s->m_uPLMessage, message) << "the next field is untouched";
  EXPECT_EQ(s->m_hNotifyWindow, notify_);
  char text[600] = {};
  plhGetCommandLine(text, sizeof(text));
  EXPECT_EQ(std::string(text), expected.substr(0, PLH_PATH_SIZE - 1));
}

TEST_F(Tracking, RequestsSetTheirEventsAndNeverReachTheWindow) {
  plt::Process probe;
  HWND w = StartProbeWindow(probe, "plHooks requests");
  ASSERT_NE(w, nullptr);
  auto* block = static_cast<LONG*>(plhGetMemoryBlock());
  const UINT pl = plhGetPLMessage();
  enum { Message = 0, IconGet = 1, IconSave = 2, IconLoad = 3 };
  struct Case {
    WPARAM request;
    LPARAM argument;
    int event;       // the event the caller waits on
    bool set;        // it is set when the request is done
    bool swallowed;  // the window never sees the message
  } cases[] = {
      {PL_REQ_MODULE, 0, Message, true, true},
      {PL_REQ_COMMAND_LINE, 0, Message, true, true},
      {PL_REQ_RELEASE_LIBRARY, 0, Message, true, true},
      {PL_REQ_ALLOW_FOREGROUND, LPARAM(GetCurrentProcessId()), Message, true, true},
      {PL_REQ_SET_FOREGROUND, 0, Message, true, true},  // no such window: logged, still done
      {PL_MSG_WINDOWEXTENSION, 0, Message, true, true},
      {PL_REQ_UNLOCK_FOREGROUND, 0, Message, true, true},
      {PL_REQ_NOTHING, 0, Message, false, true},
      {PL_REQ_START_MONITOR, 0, Message, false, true},
      {PL_REQ_ADD_SYSTEM_MENU, 0, Message, false, true},  // posted to every window, nobody waits
      {PL_REQ_REMOVE_SYSTEM_MENU, 0, Message, true, true},
      {13, 0, Message, false, true},
      {PL_REQ_LIST_ICONS, 0, IconGet, true, true},
      {PL_REQ_ICON_POSITIONS, 2 * 3, IconSave, true, true},
      {PL_REQ_ICON_POSITIONS, 2 * 3 + 1, IconLoad, true, true},
  };
  for (const Case& c : cases) {
    block[1] = 7;  // count
    LRESULT before = Received(w, pl);
    ResetEvent(events_[c.event]);
    PostMessageA(w, pl, c.request, c.argument);
    if (c.request == PL_MSG_WINDOWEXTENSION) EXPECT_TRUE(CloseMenuOf(probe.Pid()));
    ASSERT_TRUE(Settle(w)) << c.request;
    EXPECT_EQ(WaitForSingleObject(events_[c.event], 0) == WAIT_OBJECT_0, c.set) << c.request;
    EXPECT_EQ(Received(w, pl) == before, c.swallowed) << c.request;
    if (c.event != Message) {
      EXPECT_EQ(block[1], -1) << "icon work not done: count says failed";
    }
  }

  // Without its completion event a request is not carried out and the message goes on.
  CloseHandle(events_[Message]);
  events_[Message] = CreateEventA(nullptr, TRUE, FALSE, "not the completion event");
  plhClearModule();
  LRESULT before = Received(w, pl);
  PostMessageA(w, pl, PL_REQ_MODULE, 0);
  ASSERT_TRUE(Settle(w));
  EXPECT_EQ(Received(w, pl), before + 1);
  EXPECT_STREQ(plt::SharedSection()->m_szModule, "");
}

TEST_F(Tracking, MenuClicksAndRolledUpCaptionsNeverReachTheWindow) {
  plt::Process probe;
  HWND w = StartProbeWindow(probe, "plHooks clicks");
  ASSERT_NE(w, nullptr);
  // Wine re-reads the modifier keys from the X server when the focus moves, which would release
  // the keys sent below: the focus settles on the probe first.
  ASSERT_TRUE(ForegroundSettled(w));
  enum class Keys { None, Ctrl, CtrlQueried, CtrlShift };
  struct Case {
    const char* name;
    Keys keys;
    UINT message;
    WPARAM wParam;
    bool rolledUp;
    bool swallowed;
  } cases[] = {
      // Ctrl held through SendInput does not reliably reach GetAsyncKeyState of another process
      // under Wine (its modifier state is re-read from the X server): the pressed cases are
      // missing here.
      {"plain click on the caption", Keys::None, WM_NCLBUTTONDOWN, HTCAPTION, false, false},
      {"Ctrl+click on the border", Keys::Ctrl, WM_NCLBUTTONDOWN, HTBORDER, false, false},
      {"Ctrl already queried (0x8000)", Keys::CtrlQueried, WM_NCLBUTTONDOWN, HTCAPTION, false, false},
      {"Ctrl+right click in the window", Keys::Ctrl, WM_RBUTTONDOWN, 0, false, false},
      {"system-menu entry", Keys::None, WM_SYSCOMMAND, PL_SC_WINDOWEXTENSION, false, true},
      {"other system command", Keys::None, WM_SYSCOMMAND, SC_CONTEXTHELP, false, false},
      {"double click on a rolled-up caption", Keys::None, WM_NCLBUTTONDBLCLK, HTCAPTION, true, true},
      {"double click on a caption", Keys::None, WM_NCLBUTTONDBLCLK, HTCAPTION, false, false},
  };
  for (const Case& c : cases) {
    std::vector<WORD> keys;
    if (c.keys != Keys::None) keys.push_back(VK_LCONTROL);
    if (c.keys == Keys::CtrlShift) keys.push_back(VK_LSHIFT);
    HeldKeys held(keys);
    if (c.keys == Keys::CtrlQueried)
      for (int key : {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}) GetAsyncKeyState(key);
    if (c.rolledUp) SetPropA(w, PL_PROP_ROLLED_UP, HANDLE(1));
    g_reports.clear();
    LRESULT before = Received(w, c.message);
    PostMessageA(w, c.message, c.wParam, 0);
    if (c.message == WM_SYSCOMMAND && c.wParam == PL_SC_WINDOWEXTENSION) EXPECT_TRUE(CloseMenuOf(probe.Pid())) << c.name;
    ASSERT_TRUE(Settle(w)) << c.name;
    EXPECT_EQ(Received(w, c.message) == before, c.swallowed) << c.name;
    if (c.rolledUp) {
      EXPECT_TRUE(WaitReport(EXT_ROLL_DOWN, w)) << c.name;
      RemovePropA(w, PL_PROP_ROLLED_UP);
    }
  }
}

TEST_F(Tracking, RolledUpWindowsAreNeitherMinimisedNorMaximised) {
  plt::Process app;
  HWND control = StartTestApp(app);
  ASSERT_NE(control, nullptr);
  HWND w = plfx::TestAppCreate(control, "window name=r title=Roll");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(ForegroundSettled(w));
  struct Case {
    const char* name;
    bool shift, rolledUp;
    int show;
    UINT report;  // 0: the change happens
  } cases[] = {
      {"maximise of a rolled-up window", false, true, SW_MAXIMIZE, EXT_ROLL_UP},
      {"plain minimise", false, false, SW_MINIMIZE, 0},
  };
  for (const Case& c : cases) {
    if (c.rolledUp) SetPropA(w, PL_PROP_ROLLED_UP, HANDLE(1));
    else RemovePropA(w, PL_PROP_ROLLED_UP);
    g_reports.clear();
    {
      HeldKeys held(c.shift ? std::vector<WORD>{VK_LSHIFT} : std::vector<WORD>{});
      ShowWindowAsync(w, c.show);
      ASSERT_TRUE(plfx::Send(control, "ping")) << c.name;  // the show command ran before the ping
    }
    plt::Pump(0);
    bool changed = c.show == SW_MINIMIZE ? IsIconic(w) : IsZoomed(w);
    if (c.report) {
      EXPECT_TRUE(WaitReport(c.report, w)) << c.name;
      EXPECT_FALSE(changed) << c.name;
    } else {
      EXPECT_TRUE(plt::WaitUntil([&] { return IsIconic(w) != FALSE; })) << c.name;
      EXPECT_FALSE(AnyReport(EXT_ROLL_UP) || AnyReport(EXT_ROLL_DOWN)) << c.name;
    }
    ShowWindowAsync(w, SW_RESTORE);
    plfx::Send(control, "ping");
  }
}

TEST_F(Tracking, BadHookDataNeverTakesTheProcessDown) {
  std::string log = plt::ReadFileText("c:\\plexcept.log");
  std::string out;
  ASSERT_EQ(plt::RunAndCapture("\"" + plt::BinPath("plHooksProbe.exe") + "\" feed-bad", &out), 0) << out;
  EXPECT_GT(atoi(plt::ProbeValue(out, "fed").c_str()), 1000) << out;
  EXPECT_EQ(plt::ReadFileText("c:\\plexcept.log"), log) << "bad data is turned away before it can fault";
}


// ---- Show batches (request 13)

using plt::StackOf;

// A hidden window of this thread that stands at the top of the stack: a slot to stack below.
HWND SlotMarker() {
  HWND m = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "slot", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SetWindowPos(m, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return m;
}

// Writes batch 0 of a new generation with `entries`, for `thread`, and returns the request's lParam.
LPARAM WriteBatch(DWORD thread, const std::vector<PlhShowEntry>& entries) {
  PlhShowBatches* s = plhGetShowBatches();
  LONG generation = InterlockedIncrement(&s->generation);
  std::copy(entries.begin(), entries.end(), s->entries);
  s->batches[0].thread = thread;
  s->batches[0].first = 0;
  s->batches[0].count = LONG(entries.size());
  s->batches[0].state = PLH_SHOW_POSTED;
  return plhShowRequest(generation, 0);
}

PlhShowEntry Entry(HWND w, HWND below, UINT flags = PLH_SHOW_WINDOW, RECT normal = {}, UINT showCmd = SW_SHOWNORMAL) {
  PlhShowEntry e{};
  e.window = w;
  e.insertAfter = below;
  e.flags = flags;
  e.placement.length = sizeof(e.placement);
  e.placement.showCmd = showCmd;
  e.placement.rcNormalPosition = normal;
  return e;
}

TEST_F(Tracking, ShowBatchShowsPlacesAndStacksTheThreadsWindowsBelowTheNamedWindows) {
  plt::Process app;
  HWND control = StartTestApp(app);
  ASSERT_TRUE(control);
  HWND a = plfx::TestAppCreate(control, "window name=a title=BatchA x=20 y=20 w=200 h=150 show=hide");
  HWND b = plfx::TestAppCreate(control, "window name=b title=BatchB x=60 y=60 w=200 h=150 show=hide");
  HWND c = plfx::TestAppCreate(control, "window name=c title=BatchC x=100 y=100 w=200 h=150 show=hide");
  HWND d = plfx::TestAppCreate(control, "window name=d title=BatchD x=140 y=140 w=200 h=150 show=hide");
  ASSERT_TRUE(a && b && c && d);
  HWND low = SlotMarker(), high = SlotMarker();
  const RECT moved{300, 200, 550, 350};
  // Two slots: a alone below the low one; c, b and the minimised d below the high one, in that
  // order. b is given a new place, d its minimised state.
  LPARAM request = WriteBatch(GetWindowThreadProcessId(a, nullptr),
                              {Entry(a, low), Entry(c, high), Entry(b, c, PLH_SHOW_WINDOW | PLH_SHOW_PLACE, moved),
                               Entry(d, b, PLH_SHOW_WINDOW | PLH_SHOW_PLACE, {140, 140, 340, 290}, SW_SHOWMINIMIZED)});
  PostMessageA(a, plhGetPLMessage(), PL_REQ_SHOW_BATCH, request);
  ASSERT_TRUE(plt::WaitUntil([] { return plhGetShowBatches()->batches[0].state == PLH_SHOW_DONE; }));

  for (HWND w : {a, b, c, d}) EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(IsIconic(d));
  RECT rb{};
  GetWindowRect(b, &rb);
  EXPECT_TRUE(EqualRect(&rb, &moved)) << rb.left << "," << rb.top << "," << rb.right << "," << rb.bottom;
  const std::vector<HWND> expected = {high, c, b, d, low, a};
  EXPECT_EQ(StackOf(expected), expected);
  // The raises of the shows do not undo the stack once the thread has handled its events.
  ASSERT_TRUE(Request(a, PL_REQ_MODULE));
  plt::Pump(300);
  EXPECT_EQ(StackOf(expected), expected);
  DestroyWindow(low);
  DestroyWindow(high);
}

TEST_F(Tracking, ShowBatchRequestsThatDoNotMatchTheirBatchChangeNothing) {
  plt::Process app;
  HWND control = StartTestApp(app);
  ASSERT_TRUE(control);
  HWND a = plfx::TestAppCreate(control, "window name=a title=BadBatchA x=20 y=20 w=200 h=150 show=hide");
  ASSERT_TRUE(a);
  HWND mine = CreateWindowExA(0, "STATIC", "mine", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  HWND slot = SlotMarker();
  const DWORD thread = GetWindowThreadProcessId(a, nullptr);
  const struct Case {
    const char* name;
    std::function<LPARAM(LPARAM valid)> corrupt;  // changes the written batch; returns the lParam to post
    LONG state;                                    // the batch's state afterwards
    bool shown;                                    // a is shown
  } cases[] = {
      {"a request of an earlier generation", [](LPARAM r) { return MAKELONG(0, HIWORD(r) - 1); }, PLH_SHOW_POSTED, false},
      {"a batch for another thread",
       [](LPARAM r) { plhGetShowBatches()->batches[0].thread = GetCurrentThreadId(); return r; }, PLH_SHOW_POSTED, false},
      {"a batch index out of range", [](LPARAM r) { return MAKELONG(PLH_SHOW_BATCHES, HIWORD(r)); }, PLH_SHOW_POSTED, false},
      {"entries beyond the table",
       [](LPARAM r) {
         plhGetShowBatches()->batches[0].first = PLH_SHOW_ENTRIES - 1;
         plhGetShowBatches()->batches[0].count = 2;
         return r;
       }, PLH_SHOW_DONE, false},
      {"a batch taken back", [](LPARAM r) { plhGetShowBatches()->batches[0].state = PLH_SHOW_FREE; return r; },
       PLH_SHOW_FREE, false},
      // Setting a placement shows a window: a hidden one that is not to be shown keeps hidden.
      {"a placement for a window not to be shown",
       [](LPARAM r) {
         PlhShowEntry& e = plhGetShowBatches()->entries[0];
         e.flags = PLH_SHOW_PLACE;
         e.placement.rcNormalPosition = RECT{300, 200, 550, 350};
         return r;
       }, PLH_SHOW_DONE, false},
  };
  for (const Case& c : cases) {
    LPARAM request = c.corrupt(WriteBatch(thread, {Entry(a, slot)}));
    PostMessageA(a, plhGetPLMessage(), PL_REQ_SHOW_BATCH, request);
    ASSERT_TRUE(Request(a, PL_REQ_MODULE)) << c.name;  // handled after the batch request
    EXPECT_EQ(plhGetShowBatches()->batches[0].state, c.state) << c.name;
    EXPECT_EQ(bool(IsWindowVisible(a)), c.shown) << c.name;
  }

  // A window of another thread in the entries is left alone; the special insert-after values
  // (topmost, bottom) are not taken: the window is shown and stays a normal window.
  PostMessageA(a, plhGetPLMessage(), PL_REQ_SHOW_BATCH, WriteBatch(thread, {Entry(mine, slot), Entry(a, HWND_TOPMOST)}));
  ASSERT_TRUE(Request(a, PL_REQ_MODULE));
  EXPECT_EQ(plhGetShowBatches()->batches[0].state, PLH_SHOW_DONE);
  EXPECT_FALSE(IsWindowVisible(mine)) << "another thread's window";
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Asked again, a batch that is done stays done: nothing is carried out twice.
  ShowWindowAsync(a, SW_HIDE);
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(a); }));
  PostMessageA(a, plhGetPLMessage(), PL_REQ_SHOW_BATCH, plhShowRequest(plhGetShowBatches()->generation, 0));
  ASSERT_TRUE(Request(a, PL_REQ_MODULE));
  EXPECT_FALSE(IsWindowVisible(a));
  DestroyWindow(mine);
  DestroyWindow(slot);
}

}  // namespace
