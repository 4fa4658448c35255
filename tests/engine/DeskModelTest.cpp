// The desktop model against real windows of the test process: the desktop map, which windows are
// managed, removal with owned windows, and the recovery records.
#include <gtest/gtest.h>
#include "DeskModel.h"
#include "TestSupport.h"
#include "plWire.h"

namespace {

class DeskModelTest : public testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    // The environment uses process id 0, so no window of the test process counts as the program's
    // own; the managed-window test later sets the real id to check the opposite.
    CDeskModel::Environment env;
    env.ownProcessId = 0;  // the test's own windows take part
    env.platform = 5;
    env.multipleMonitors = true;
    model.SetEnvironment(env);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DeskModelTestWindow";
    // SetUp runs before every test, so later registrations of the same class fail, but nothing
    // unregisters it and the class from the first registration stays usable for Make.
    RegisterClassA(&wc);
  }
  // Destroys every window Make created, then resets stored state again so recovery records written
  // during this test do not reach the next one.
  void TearDown() override {
    for (HWND w : windows) DestroyWindow(w);
    plt::ResetStoredState();
  }
  // The owner argument becomes the owner of pop-up windows, which is how the removal test builds a
  // chain of owned windows; every handle is kept for TearDown, and a failed creation keeps a null
  // that DestroyWindow simply rejects.
  HWND Make(DWORD style, int x, int y, int w, int h, HWND owner = nullptr, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExA(exStyle, "DeskModelTestWindow", "T", style, x, y, w, h, owner, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    windows.push_back(hwnd);
    return hwnd;
  }
  // Reads the desktop bit mask straight from the window property instead of through the model, so
  // the tests check what was actually stored; a window without the property reads as 0.
  static DWORD Map(HWND w) { return DWORD(UINT_PTR(GetPropA(w, PL_PROP_DESKTOP_MAP))); }

  CDeskModel model;
  std::vector<HWND> windows;
};

TEST_F(DeskModelTest, DesktopMapRules) {
  HWND visible = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
  HWND hidden = Make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
  // Neither window has a stored map yet, so GetDesktopMap derives one: bit d stands for desktop d,
  // and with current desktop 2 a visible window gives 1 << 2 = 4.
  model.SetCurrent(2);
  EXPECT_EQ(model.GetDesktopMap(visible), 1u << 2) << "an unmapped visible window lives on the current desktop";
  EXPECT_EQ(model.GetDesktopMap(hidden), 0u) << "an unmapped hidden window lives nowhere";

  // Adding a desktop to an unmapped window starts from its derived map, so the bit for the current
  // desktop stays: 4 | 16 = 20.
  model.UpdateDesktopMap(visible, 4, false);
  EXPECT_EQ(Map(visible), (1u << 2) | (1u << 4));
  // The global desktop owns bit 9 and replaces every other bit instead of being added to them.
  model.UpdateDesktopMap(visible, PL_GLOBAL_DESKTOP, false);
  EXPECT_EQ(Map(visible), 1u << 9) << "making a window global drops its other desktops";
  // A later desktop is added beside the global bit, giving 512 | 8 = 520.
  model.UpdateDesktopMap(visible, 3, false);
  EXPECT_EQ(Map(visible), (1u << 9) | (1u << 3)) << "a global window copied to desktop 4";
  EXPECT_TRUE(model.IsWindowOnDesktop(visible, PL_GLOBAL_DESKTOP));
  // The last argument true removes desktop 3 again, leaving only the global bit.
  model.UpdateDesktopMap(visible, 3, true);
  EXPECT_EQ(Map(visible), 1u << 9);
  // The indexes -1, 11 and 1000 must leave the map as it was and are never reported as a desktop
  // the window is on.
  for (int bad : {-1, 11, 1000}) {
    model.UpdateDesktopMap(visible, bad, false);
    EXPECT_EQ(Map(visible), 1u << 9) << bad;
    EXPECT_FALSE(model.IsWindowOnDesktop(visible, bad)) << bad;
  }
}

// The second argument of IsManagedWindow says whether visibility counts; every case in the table
// is checked with it set.
TEST_F(DeskModelTest, WhichWindowsAreManaged) {
  // The screen size lets the off-screen cases sit just past the real edges, whatever the display's
  // resolution.
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
  struct Case {
    const char* what;
    HWND window;
    bool managed;
  } cases[] = {
      {"ordinary window", owner, true},
      {"hidden window", Make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 100), false},
      {"minimised window", Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE, -32000, -32000, 160, 30), true},
      {"wholly above the screen", Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, -500, 200, 100), false},
      {"wholly right of the screen", Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, cx + 50, 10, 200, 100), false},
      {"partly on screen", Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, cx - 50, cy - 50, 200, 100), true},
      {"owned, zero width", Make(WS_POPUP | WS_VISIBLE, 10, 10, 0, 100, owner), false},
      {"no caption or frame, zero height", Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 0), false},
      {"owned pop-up", Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100, 80, owner), true},
  };
  for (const Case& c : cases) EXPECT_EQ(model.IsManagedWindow(c.window, true), c.managed) << c.what;
  // cases[1] is the hidden window.
  EXPECT_TRUE(model.IsManagedWindow(cases[1].window, false)) << "a hidden window counts when visibility is not asked";
  EXPECT_FALSE(model.IsManagedWindow(nullptr, false));
  // A handle value that names no existing window is rejected like null.
  EXPECT_FALSE(model.IsManagedWindow(HWND(UINT_PTR(0xDEAD)), false));

  // Only the process id is set here; from now on the test process's windows are the program's own.
  CDeskModel::Environment own;
  own.ownProcessId = GetCurrentProcessId();
  model.SetEnvironment(own);
  EXPECT_FALSE(model.IsManagedWindow(owner, true)) << "the program's own windows are never managed";
}

// Desktop index 2 keeps its recovery record under the key Desktop3, so key names are one-based.
TEST_F(DeskModelTest, RemovalTakesOwnedWindowsAndKeepsTheRecoveryRecord) {
  model.SetCurrent(0);
  HWND parent = Make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
  HWND other = Make(WS_OVERLAPPEDWINDOW, 30, 30, 200, 100);
  HWND owned = Make(WS_POPUP | WS_CAPTION, 20, 20, 100, 80, parent);
  HWND ownedOfOwned = Make(WS_POPUP | WS_CAPTION, 25, 25, 100, 80, owned);
  // All four windows, the owned chain included, go on desktop 2, so the removal below can show
  // that it takes the owned windows along.
  for (HWND w : {parent, other, owned, ownedOfOwned}) model.AddWindowToDesktop(w, 2);
  EXPECT_EQ(model.GetWindowCount(2), 4);
  DWORD count = 0;
  ASSERT_TRUE(plt::GetDword("Settings\\Desktop3\\Recovery", "Windows", &count));
  EXPECT_EQ(count, 4u);

  // Removing the owner also removes its owned pop-up and that pop-up's own owned window, so only
  // the unrelated window stays.
  model.RemoveWindowFromDesktop(parent, 2);
  ASSERT_EQ(model.GetWindowCount(2), 1);
  EXPECT_EQ(model.Slot(2).windows[0], other);
  EXPECT_EQ(model.Slot(2).placements.size(), 1u) << "placements stay parallel to the windows";
  // Bit 2 is cleared from the stored map of each of the three removed windows.
  for (HWND w : {parent, owned, ownedOfOwned}) EXPECT_EQ(Map(w) & (1u << 2), 0u);
  // The recovery record is rewritten for the remaining window alone: entries are numbered from
  // Window00, each handle stored as a DWORD with its window class name beside it.
  ASSERT_TRUE(plt::GetDword("Settings\\Desktop3\\Recovery", "Windows", &count));
  EXPECT_EQ(count, 1u);
  DWORD first = 0;
  plt::GetDword("Settings\\Desktop3\\Recovery", "Window00", &first);
  EXPECT_EQ(HWND(UINT_PTR(first)), other);
  std::string cls;
  plt::GetString("Settings\\Desktop3\\Recovery", "Window00Class", &cls);
  EXPECT_EQ(cls, "DeskModelTestWindow");

  // Out-of-range indexes get a scratch slot, and writing into slot 42 must leave the real start-up
  // slot empty.
  EXPECT_EQ(model.Slot(-1).windows.size(), 0u) << "a bad slot is an empty scratch slot";
  model.Slot(42).windows.push_back(other);
  EXPECT_EQ(model.Slot(PL_STARTUP_SLOT).windows.size(), 0u);
}

TEST_F(DeskModelTest, EnumerationListsBottomFirstAndSkipsGlobalWindows) {
  HWND bottom = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
  HWND middle = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 100);
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 200, 100);
  // Each window is raised to the top in turn, so bottom ends lowest and top highest in the
  // z-order.
  for (HWND w : {bottom, middle, top}) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  model.UpdateDesktopMap(middle, PL_GLOBAL_DESKTOP, false);
  std::vector<HWND> list;
  model.EnumerateDesktopWindows(list, true, true);
  // Other windows of the session appear in the list as well, so only the test's three are kept, in
  // the order the list gives them.
  std::vector<HWND> ours;
  for (HWND w : list)
    if (w == bottom || w == middle || w == top) ours.push_back(w);
  EXPECT_EQ(ours, (std::vector<HWND>{bottom, top}));
}

}  // namespace
