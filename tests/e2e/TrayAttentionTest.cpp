// Attention and blinking of the tray icons, driven through the desktop model as the pop-up
// rerouting does: the tray component runs in this process with a window of its own, and its
// icons are read from Wine's notification area.
#include <gtest/gtest.h>
#include "DesktopIcons.h"
#include "Tray.h"
#include "TrayReader.h"
#include "TestSupport.h"
#include "framework/Window.h"

namespace {

constexpr int kDesk = 100, kAttention = 263;

// The message-handler window's part for the tray: its timer and mouse messages.
class TestHost : public CWindow, public ISwitchRequests {
 public:
  CTray* tray = nullptr;
  int switches = 0;

  bool SwitchToDesktop(int, bool) override { return ++switches, true; }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_TIMER && wp == PL_TIMER_BLINK && tray) {
      tray->OnBlinkTimer();
      return 0;
    }
    return Default(msg, wp, lp);
  }
};

class TrayAttention : public testing::Test {
 protected:
  void SetUp() override {
    CWindow::RegisterWindowClass("PLTestTrayHost");
    ASSERT_TRUE(host_.Create("PLTestTrayHost", "tray host", WS_POPUP));
    model_.SetCount(5);
    CDeskModel::Environment env;
    env.platform = 5;
    model_.SetEnvironment(env);
    icons_.Build(GetModuleHandleA(nullptr));
    host_.tray = &tray_;
    model_.attentionChanged.Subscribe([this](int d, bool on) { tray_.OnAttentionChanged(d, on); });
  }
  void TearDown() override {
    tray_.RemoveTrayIcons();
    host_.Destroy();
    for (HWND w : popups_) DestroyWindow(w);
  }

  // A hidden pop-up waiting on desktop d (as the rerouting leaves it).
  HWND WaitingPopup(int d) {
    HWND w = CreateWindowA("STATIC", "pop-up", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    model_.AddWaitingPopup(d, w);
    popups_.push_back(w);
    return w;
  }

  // True when icon `index` (left to right) shows both phases of the blinking within a few
  // periods: with the marker and `tip` + " (Popups waiting)", and without both.
  bool Blinks(size_t index, int image, const std::string& tip) {
    bool on = false, off = false;
    plt::WaitUntil([&] {
      std::vector<e2e::TrayIcon> icons = e2e::ReadTrayIcons();
      if (icons.size() <= index) return false;
      const e2e::TrayIcon& icon = icons[index];
      on |= icon.tip == tip + " (Popups waiting)" && e2e::IconShows(icon, {image, kAttention});
      off |= icon.tip == tip && e2e::IconShows(icon, {image});
      return on && off;
    }, 4000);
    return on && off;
  }

  // True when icon `index` shows `tip` and no marker for two blink periods and the timer is gone.
  bool Steady(size_t index, const std::vector<int>& image, const std::string& tip) {
    auto plain = [&] {
      std::vector<e2e::TrayIcon> icons = e2e::ReadTrayIcons();
      return icons.size() > index && icons[index].tip == tip && e2e::IconShows(icons[index], image);
    };
    if (!plt::WaitUntil(plain, 3000)) return false;
    DWORD until = GetTickCount() + 1200;
    while (GetTickCount() < until) {
      if (!plain()) return false;
      plt::Pump(100);
    }
    return !KillTimer(host_.hwnd(), PL_TIMER_BLINK);  // FALSE: no blink timer was running
  }

  Settings settings_;
  CDeskModel model_;
  CDesktopIcons icons_{settings_, model_};
  TestHost host_;
  CUiState ui_;
  CSignal<> settingsApplied_;
  CTray tray_{settings_, model_, icons_, host_, ui_, host_, settingsApplied_};
  std::vector<HWND> popups_;
};

TEST_F(TrayAttention, DesktopIconBlinksUntilItsPopupsAreClosed) {
  tray_.AddTrayIcons();
  ASSERT_TRUE(plt::WaitUntil([] { return e2e::TrayTips().size() == 6u; }));
  HWND first = WaitingPopup(1), second = WaitingPopup(1);
  model_.SetAttention(1, true);
  model_.SetAttention(1, true);  // one request per pop-up
  EXPECT_TRUE(Blinks(1, kDesk + 2, "Desktop 2 (Ctrl-2)"));
  DestroyWindow(first);
  EXPECT_TRUE(Blinks(1, kDesk + 2, "Desktop 2 (Ctrl-2)"));
  DestroyWindow(second);
  EXPECT_TRUE(Steady(1, {kDesk + 2}, "Desktop 2 (Ctrl-2)"));
  EXPECT_FALSE(model_.Attention(1));
}

TEST_F(TrayAttention, EnteringTheDesktopStopsTheBlinking) {
  tray_.AddTrayIcons();
  WaitingPopup(2);
  model_.SetAttention(2, true);
  EXPECT_TRUE(Blinks(2, kDesk + 3, "Desktop 3 (Ctrl-3)"));
  // What the switch does before showing desktop 3's windows.
  model_.SetAttention(2, false);
  tray_.OnDesktopSwitch(0, 2);
  model_.SetCurrent(2);
  EXPECT_TRUE(Steady(2, {kDesk + 3, 262}, "Desktop 3 (Ctrl-3)"));
  EXPECT_TRUE(Steady(0, {kDesk + 1}, "Desktop 1 (Ctrl-1)"));
}

// With a single icon for the current desktop (compact indicator, or the default icon while the
// controls are hidden), that icon blinks for pop-ups waiting on any other desktop.
TEST_F(TrayAttention, SingleIconBlinksForAnyDesktop) {
  struct Case {
    bool showTrayControls;
    DWORD controlMode;
    size_t index;        // of the icon that shows the current desktop
    const char* tip;     // its tip
  } cases[] = {
      {true, 0, 1, "Desktop 1 (Ctrl-1)"},
      {false, 1, 0, "Desktop 1 (Ctrl-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showTrayControls ? "compact" : "hidden");
    settings_.global.showTrayControls = c.showTrayControls;
    settings_.global.controlMode = c.controlMode;
    tray_.AddTrayIcons();
    HWND popup = WaitingPopup(3);
    model_.SetAttention(3, true);
    ASSERT_TRUE(plt::WaitUntil([&] { return e2e::ReadTrayIcons().size() > c.index; }));
    // The desktop shown stays the current one; its marker blinks.
    EXPECT_TRUE(plt::WaitUntil([&] {
      std::vector<e2e::TrayIcon> now = e2e::ReadTrayIcons();
      return now.size() > c.index && e2e::IconShows(now[c.index], {kDesk + 1, kAttention});
    }, 3000));
    EXPECT_TRUE(plt::WaitUntil([&] {
      std::vector<e2e::TrayIcon> now = e2e::ReadTrayIcons();
      return now.size() > c.index && e2e::IconShows(now[c.index], {kDesk + 1});
    }, 3000));
    DestroyWindow(popup);
    EXPECT_TRUE(Steady(c.index, {kDesk + 1}, c.tip));
    tray_.RemoveTrayIcons();
    EXPECT_TRUE(plt::WaitUntil([] { return e2e::TrayTips().empty(); }, 5000));
  }
}

}  // namespace
