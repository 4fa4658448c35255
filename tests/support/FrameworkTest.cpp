// The window framework under real Win32: work posted to the UI thread from a worker, exceptions in
// window procedures, destruction order, modeless dialogs in the message loop, property-sheet pages,
// and the COM pointer's reference counting.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "LogFiles.h"
#include "TestSupport.h"
#include "framework/Handles.h"
#include "framework/Window.h"
#include "framework/Worker.h"
#include "plDebug.h"

namespace {

constexpr UINT kDialog = 100;
constexpr UINT kThrow = WM_APP + 7;
const char* const kLog = "c:\\plsupport-framework.log";

// A window that throws on kThrow and counts the messages its derived part sees after WM_CREATE.
class TestWindow : public CWindow {
 public:
  explicit TestWindow(int* seen = nullptr) : seen_(seen) {}
  bool Make() {
    RegisterWindowClass("PLTestFrameworkWindow");
    return Create("PLTestFrameworkWindow", "framework", WS_POPUP) != nullptr;
  }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == kThrow) throw std::runtime_error("thrown on purpose");
    if (seen_ && msg == WM_DESTROY) ++*seen_;
    return Default(msg, wp, lp);
  }

 private:
  int* seen_;
};

class Framework : public testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(kLog);
    ASSERT_TRUE(pldSetDebugFile(kLog));
    pldSetDebugLevel(1);
  }
  void TearDown() override {
    pldSetDebugLevel(0);
    pldSetDebugFile(PLD_DEFAULT_LOG);
    DeleteFileA(kLog);
  }
};

TEST_F(Framework, WorkPostedFromAWorkerRunsOnTheWindowThreadInOrder) {
  TestWindow window;
  ASSERT_TRUE(window.Make());
  std::vector<int> ran;
  std::vector<DWORD> threads;
  CWorker worker;
  ASSERT_TRUE(worker.Start([&] {
    for (int i = 0; i < 3; ++i) window.PostToUi([&ran, &threads, i] { ran.push_back(i), threads.push_back(GetCurrentThreadId()); });
  }));
  ASSERT_TRUE(worker.Join(10000));
  EXPECT_TRUE(plt::WaitUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  for (DWORD t : threads) EXPECT_EQ(t, GetCurrentThreadId());
}

// The posted message carries nothing but "look": one from elsewhere runs nothing, and work for
// a window destroyed before it ran is dropped.
TEST_F(Framework, WorkForADestroyedWindowIsDroppedAndStrayMessagesRunNothing) {
  bool ran = false;
  {
    TestWindow window;
    ASSERT_TRUE(window.Make());
    PostMessageA(window.hwnd(), WM_APP + 0x3F00, 0, 0x12345678);
    SendMessageA(window.hwnd(), WM_APP + 0x3F00, 0, 0xDEADBEEF);
    ASSERT_TRUE(window.PostToUi([&] { ran = true; }));
    window.Destroy();
  }
  TestWindow later;
  ASSERT_TRUE(later.Make());
  bool marker = false;
  ASSERT_TRUE(later.PostToUi([&] { marker = true; }));
  ASSERT_TRUE(plt::WaitUntil([&] { return marker; }));  // the queue has been through the loop
  EXPECT_FALSE(ran);
}

TEST_F(Framework, ExceptionsInWindowAndWorkerAreLoggedNotPropagated) {
  TestWindow window;
  ASSERT_TRUE(window.Make());
  EXPECT_EQ(SendMessageA(window.hwnd(), kThrow, 0, 0), 0);
  CWorker worker;
  ASSERT_TRUE(worker.Start([] { throw std::runtime_error("job failed on purpose"); }));
  ASSERT_TRUE(worker.Join(10000));
  std::string log = plt::LogText(kLog);
  EXPECT_EQ(plt::CountOf(log, "thrown on purpose"), 1u) << log;
  EXPECT_EQ(plt::CountOf(log, "job failed on purpose"), 1u) << log;
  EXPECT_TRUE(IsWindow(window.hwnd()));
}

// Destroying the object destroys its window. The base destructor detaches the object first, so the
// last messages never reach a half-destroyed object; a class that wants to hear them destroys
// its window in its own destructor (as the main window does).
class SelfDestroyingWindow : public TestWindow {
 public:
  using TestWindow::TestWindow;
  ~SelfDestroyingWindow() override { Destroy(); }
};

TEST_F(Framework, DestroyingTheObjectDestroysItsWindow) {
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "destroyed by the derived destructor" : "destroyed by the base destructor");
    int seen = 0;
    HWND w = nullptr;
    {
      std::unique_ptr<TestWindow> window(own ? new SelfDestroyingWindow(&seen) : new TestWindow(&seen));
      ASSERT_TRUE(window->Make());
      w = window->hwnd();
    }
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(seen, own ? 1 : 0);
  }
}

TEST_F(Framework, LockGuardSerialisesWorkers) {
  CLock lock;
  long shared = 0;
  CWorker a, b;
  auto add = [&] {
    for (int i = 0; i < 20000; ++i) {
      CLockGuard guard(lock);
      long v = shared;
      if (i % 1000 == 0) Sleep(0);
      shared = v + 1;
    }
  };
  ASSERT_TRUE(a.Start(add));
  ASSERT_TRUE(b.Start(add));
  EXPECT_FALSE(a.Start(add));  // one job at a time
  ASSERT_TRUE(a.Join(30000));
  ASSERT_TRUE(b.Join(30000));
  EXPECT_EQ(shared, 40000);
}

class TestPage : public CPropertyPage {
 public:
  bool initialised = false;
  bool applied = false;

 protected:
  BOOL OnInitDialog() override { return initialised = Item(1001) != nullptr, TRUE; }
  LRESULT OnNotify(const NMHDR& header) override {
    if (header.code == PSN_APPLY) applied = true;
    return PSNRET_NOERROR;
  }
};

TEST_F(Framework, PropertyPageReachesItsObjectAndHearsApply) {
  TestPage page;
  PROPSHEETPAGEA psp = page.Page(kDialog, GetModuleHandleA(nullptr));
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&psp);
  ASSERT_TRUE(handle);
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_MODELESS;
  header.pszCaption = "framework sheet";
  header.nPages = 1;
  header.phpage = &handle;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(page.initialised);
  EXPECT_TRUE(page.hwnd() && IsChild(sheet, page.hwnd()));
  PropSheet_Apply(sheet);
  EXPECT_TRUE(page.applied);
  DestroyWindow(sheet);
  EXPECT_EQ(page.hwnd(), nullptr);
}

class Modeless : public CDialog {
 protected:
  BOOL OnInitDialog() override { return TRUE; }
};

// Keyboard messages of a live modeless dialog are handled by IsDialogMessage in the loop; those of
// other windows, and of the dialog once destroyed, go on to TranslateMessage/DispatchMessage.
TEST_F(Framework, ModelessDialogsTakeTheirKeyboardMessages) {
  TestWindow other;
  ASSERT_TRUE(other.Make());
  Modeless dialog;
  HWND w = dialog.CreateModeless(nullptr, kDialog, GetModuleHandleA(nullptr));
  ASSERT_TRUE(w);
  MSG toDialog{GetDlgItem(w, 1001), WM_KEYDOWN, 'A', 0, 0, {}};
  MSG toOther{other.hwnd(), WM_KEYDOWN, 'A', 0, 0, {}};
  MSG mouse{GetDlgItem(w, 1001), WM_MOUSEMOVE, 0, 0, 0, {}};
  EXPECT_TRUE(CDialog::IsModelessDialogMessage(&toDialog));
  EXPECT_FALSE(CDialog::IsModelessDialogMessage(&toOther));
  EXPECT_FALSE(CDialog::IsModelessDialogMessage(&mouse));
  DestroyWindow(w);
  EXPECT_FALSE(CDialog::IsModelessDialogMessage(&toDialog));
}

// A COM object that counts its references.
struct Counted : IUnknown {
  LONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
};

TEST(ComPtr, MoveAttachAndDetachKeepTheCountRight) {
  Counted a, b;
  {
    ComPtr<IUnknown> p, q;
    p.Attach(&a);                 // takes a's reference: no AddRef
    EXPECT_EQ(a.refs, 1);
    q.Attach(&b);
    q = std::move(p);             // b released, a moved without a count change
    EXPECT_EQ(b.refs, 0);
    EXPECT_EQ(a.refs, 1);
    EXPECT_FALSE(p);
    IUnknown* raw = q.Detach();   // handed back: no Release
    EXPECT_EQ(raw, &a);
    EXPECT_EQ(a.refs, 1);
    q.Attach(raw);
  }
  EXPECT_EQ(a.refs, 0);           // released once, by q
}

}  // namespace
