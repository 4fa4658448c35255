// Windows hidden on other desktops are never lost: after pl.exe is killed they come back at the
// next start, an orderly shutdown shows them all, and EXT_SHUTDOWN leaves them hidden with their
// records for the next start.
#include <gtest/gtest.h>
#include "E2e.h"
#include "PLDeskPassword.h"
#include "plWire.h"

namespace {

using e2e::MapOf;
using e2e::RecoveryCount;
using e2e::Visible;

DWORD Bit(int d) { return 1u << d; }

// Answers the password dialog of a desktop (1-based) with text and a button, when it is up.
bool AnswerPassword(int desktop, const char* text, const char* button) {
  HWND dlg = plt::FindTopWindow(("Plurana - Enter password for Desktop " + std::to_string(desktop)).c_str());
  if (!dlg) return false;
  SendMessageTimeoutA(FindWindowExA(dlg, nullptr, "Edit", nullptr), WM_SETTEXT, 0, LPARAM(text), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  return plt::ClickButton(dlg, button);
}

class Recovering : public e2e::Session {
 protected:
  Recovering() : Session("c:\\plurana-recovery.log") {}
  // One window on each of desktops 1, 2 and 3, created while its desktop is current; ends on
  // desktop `last`.
  void Spread(e2e::TestApp& app, int last) {
    const char* descriptions[] = {"window name=a title=One x=40 y=40", "window name=b title=Two x=80 y=80",
                           "window name=c title=Three x=120 y=120"};
    for (int d = 0; d < 3; ++d) {
      if (d > 0) {
        ASSERT_TRUE(e2e::SwitchTo(d + 1));
      }
      windows[d] = app.Create(descriptions[d]);
      ASSERT_TRUE(windows[d]);
      ASSERT_TRUE(plt::WaitUntil([&] { return Visible(windows[d]); }));
    }
    ASSERT_TRUE(e2e::SwitchTo(last));
  }
  HWND windows[3] = {};
};

TEST_F(Recovering, KilledProgramGetsEveryHiddenWindowBack) {
  e2e::TestApp app;
  HWND stranger = app.Create("window name=x title=Stranger show=hide");
  ASSERT_TRUE(stranger);
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    ASSERT_NO_FATAL_FAILURE(Spread(app, 4));
    for (HWND w : windows) ASSERT_FALSE(Visible(w));
    ASSERT_EQ(RecoveryCount(1), 1u);
    ASSERT_EQ(RecoveryCount(2), 1u);
    pl.Proc().Kill();
  }
  // A record whose handle now belongs to a window of another class: a hidden, marked window that
  // must not be touched.
  SetPropA(stranger, PL_PROP_DESKTOP_MAP, HANDLE(UINT_PTR(Bit(2))));
  plt::SetDword("Settings\\Desktop3\\Recovery", "Window01", DWORD(UINT_PTR(stranger)));
  plt::SetString("Settings\\Desktop3\\Recovery", "Window01Class", "SomeOtherClass");
  plt::SetDword("Settings\\Desktop3\\Recovery", "Windows", 2);

  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(windows[0]); })) << "desktop 1's window is shown at once";
  EXPECT_FALSE(Visible(windows[1]));
  EXPECT_FALSE(Visible(windows[2]));
  EXPECT_EQ(MapOf(windows[2]), Bit(2)) << "recorded on desktop 3 again";
  EXPECT_EQ(e2e::RecoveryWindows(2), std::vector<HWND>{windows[2]}) << "and its record names it alone";

  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(windows[2]); })) << "desktop 3's window comes back there";
  EXPECT_FALSE(Visible(stranger)) << "the window of another class is left alone";
  EXPECT_FALSE(Visible(windows[0]));
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(windows[1]); }));
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(windows[0]); })) << "no window is lost";
}

TEST_F(Recovering, OrderlyShutdownShowsEveryDesktopsWindows) {
  e2e::TestApp app;
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_NO_FATAL_FAILURE(Spread(app, 1));
  EXPECT_FALSE(Visible(windows[1]));
  EXPECT_FALSE(Visible(windows[2]));
  ASSERT_TRUE(pl.Close(20000));
  for (HWND w : windows) EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); })) << w;
  for (int slot = 0; slot < PL_DESKTOP_SLOTS; ++slot) EXPECT_EQ(RecoveryCount(slot), 0u) << slot;
  for (HWND w : windows) EXPECT_EQ(MapOf(w), 0u);
}

TEST_F(Recovering, ShutdownCodeLeavesWindowsHiddenForTheNextStart) {
  e2e::TestApp app;
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    ASSERT_NO_FATAL_FAILURE(Spread(app, 1));
    PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_SHUTDOWN, 0);
    ASSERT_TRUE(pl.Proc().WaitExit(20000));
  }
  EXPECT_TRUE(Visible(windows[0]));
  EXPECT_FALSE(Visible(windows[1]));
  EXPECT_FALSE(Visible(windows[2]));
  EXPECT_EQ(e2e::RecoveryWindows(1), std::vector<HWND>{windows[1]});
  EXPECT_EQ(e2e::RecoveryWindows(2), std::vector<HWND>{windows[2]});
  EXPECT_EQ(RecoveryCount(0), 0u) << "the current desktop's record goes";

  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(windows[2]); })) << "the next start finds them";
  ASSERT_TRUE(pl.Close(20000));
  for (HWND w : windows) EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); })) << w;
}

TEST_F(Recovering, ProtectedDesktopsWindowsWaitForTheirPassword) {
  const char* password = "Sesame42";
  plt::SetString("Settings\\Desktop3", "Password", TransformPassword(password));
  plt::SetDword("Settings", "EnableSwitchProgBar", 0);
  e2e::TestApp app;
  HWND w = app.Create("window name=p title=Protected");
  ASSERT_TRUE(w);
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    PostMessageA(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(w), 2);
    ASSERT_TRUE(plt::WaitUntil([&] { return AnswerPassword(3, password, "OK"); }, 10000));
    ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(w); }));
    pl.Proc().Kill();
  }
  // A start whose user does not give the password: the window stays hidden, and both its record
  // and its mark outlive this run, also its orderly end.
  bool told = false;
  {
    plt::Plurana pl("", false, [&] {
      told |= plt::AnswerBox("Recoverable Windows on Desktop 3", "OK", 0);
      AnswerPassword(3, "", "Cancel");
    });
    ASSERT_TRUE(pl.Started());
    EXPECT_TRUE(told) << "the user is told why the password is asked";
    EXPECT_FALSE(Visible(w));
    ASSERT_TRUE(pl.Close(20000));
  }
  EXPECT_FALSE(Visible(w));
  EXPECT_EQ(e2e::RecoveryWindows(2), std::vector<HWND>{w});
  EXPECT_EQ(MapOf(w), Bit(2));

  // The next start with the password gets it back on desktop 3.
  plt::Plurana pl("", false, [&] {
    plt::AnswerBox("Recoverable Windows on Desktop 3", "OK", 0);
    AnswerPassword(3, password, "OK");
  });
  ASSERT_TRUE(pl.Started());
  EXPECT_FALSE(Visible(w));
  EXPECT_EQ(MapOf(w), Bit(2));
  e2e::RequestSwitch(3);
  ASSERT_TRUE(plt::WaitUntil([&] { return AnswerPassword(3, password, "OK"); }, 10000));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); }, 10000));
}

// pl.exe killed while a switch waits for a window that does not hide: what the dead instance left
// in the hooks library's shared state (the switching flag above all) must not stop the next start
// from switching. The test program and the applications keep the library mapped meanwhile.
TEST_F(Recovering, KilledMidSwitchTheNextStartSwitchesAgain) {
  e2e::TestApp app, hung;
  HWND plain = app.Create("window name=a title=Plain");
  HWND stuck = hung.Create("window name=h title=Stuck");
  ASSERT_TRUE(plain && stuck);
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    ASSERT_TRUE(hung.Command("hang 20000"));
    e2e::RequestSwitch(2);
    ASSERT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow("Plurana - Failed to hide windows") != nullptr; },
                               15000))
        << "the switch waits for the hung window";
    pl.Proc().Kill();
  }
  hung.Proc().Kill();

  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(plain); })) << "recovered";
  ASSERT_TRUE(e2e::SwitchTo(2)) << "the restarted program switches";
  EXPECT_FALSE(Visible(plain));
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(plain); }));
}

// Windows of a protected desktop that stayed hidden at start-up because the password was refused
// come back when the desktop is entered with its password in the same run; until then their
// record survives every switch (desktop 1 is left by the first switch of the run).
TEST_F(Recovering, WindowsHeldByARefusedPasswordComeBackWhenTheDesktopIsEntered) {
  const char* password = "Sesame42";
  for (int desktop : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "desktop " << desktop);
    SetUp();
    plt::SetDword("Settings", "EnableSwitchProgBar", 0);
    const std::string key = "Settings\\Desktop" + std::to_string(desktop);
    e2e::TestApp app;
    HWND w = app.Create("window name=p title=Protected");
    ASSERT_TRUE(w);
    {
      plt::Plurana pl;
      ASSERT_TRUE(pl.Started());
      // Hidden on its desktop while another one is current, then the program dies.
      if (desktop != 1) {
        ASSERT_EQ(e2e::Ask(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(w), desktop - 1), PL_REPLY_DONE);
      }
      ASSERT_TRUE(e2e::SwitchTo(2));
      ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(w); }));
      pl.Proc().Kill();
    }
    plt::SetString(key.c_str(), "Password", TransformPassword(password));
    plt::Plurana pl("", false, [&] {
      plt::AnswerBox(("Recoverable Windows on Desktop " + std::to_string(desktop)).c_str(), "OK", 0);
      AnswerPassword(desktop, "", "Cancel");
    });
    ASSERT_TRUE(pl.Started());
    EXPECT_FALSE(Visible(w)) << "held back";
    if (desktop == 1) {
      ASSERT_TRUE(e2e::SwitchTo(2));
      EXPECT_EQ(e2e::RecoveryWindows(0), std::vector<HWND>{w}) << "leaving desktop 1 keeps the held record";
    }
    e2e::RequestSwitch(desktop);
    ASSERT_TRUE(plt::WaitUntil([&] { return AnswerPassword(desktop, password, "OK"); }, 10000));
    ASSERT_TRUE(e2e::WaitCurrent(desktop));
    EXPECT_TRUE(plt::WaitUntil([&] { return Visible(w); })) << "entered with the password: shown";
    EXPECT_EQ(MapOf(w), Bit(desktop - 1));
    ASSERT_TRUE(pl.Close(20000));
    EXPECT_TRUE(Visible(w));
  }
}

}  // namespace
