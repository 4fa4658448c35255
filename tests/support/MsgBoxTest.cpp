// TcxMsgBox shown for real and driven from a second thread the way a user drives it: keys to the
// focused control, clicks on buttons and check boxes, the close box. The box's answers are read
// back after DoModal; the layout is measured while it is up.
#include "Reg.h"
#include "TcxMsgBox.h"
#include "TestSupport.h"
#include "plWire.h"
#include <gtest/gtest.h>
#include <richedit.h>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// The box numbers buttons and check boxes from kFirstId in the order they are added. The other
// three are the child ids of the text control, the icon and the separator line.
constexpr int kFirstId = 40001;
constexpr int kTextId = 1000, kIconId = 1001, kLineId = 1002;

// Focus belongs to the box's own GUI thread, not to the driver thread. Its thread is queried so
// that the keys go where a keyboard would send them.
HWND FocusOf(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info);
  return info.hwndFocus;
}

void PostKey(HWND box, UINT vk) {
  HWND focus = FocusOf(box);
  // A box with no focused control gets the key itself. An lParam of 1 is a repeat count of one.
  PostMessageA(focus ? focus : box, WM_KEYDOWN, vk, 1);
}

// BM_CLICK is posted, not sent, so the driver thread never blocks on the modal loop.
void Click(HWND box, int id) { PostMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0); }

RECT ClientRectOf(HWND box, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // Maps the two corners of the screen rectangle into the box's client coordinates.
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Runs `actions` on the box titled `title` from a second thread while this thread shows it. A box
// the actions leave open is ended through its first button, so a failing test cannot hang.
class BoxDriver {
 public:
  // The thread waits up to 10 s for a visible dialog of class #32770 with the title and a kFirstId
  // child, which means its buttons exist. stop_ ends the wait when DoModal never showed the box.
  BoxDriver(const std::string& title, std::function<void(HWND)> actions)
      : thread_([this, title, actions] {
          HWND box = nullptr;
          plt::WaitUntil([&] {
            box = FindWindowA("#32770", title.c_str());
            return stop_ || (box && IsWindowVisible(box) && GetDlgItem(box, kFirstId));
          }, 10000);
          if (stop_ || !box) return;
          shown_ = true;
          actions(box);
          // A box still open 5 s after the actions is marked leftOpen_ and ended through its first
          // button, so DoModal returns.
          if (!plt::WaitUntil([&] { return !IsWindow(box); }, 5000)) {
            leftOpen_ = true;
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(kFirstId, BN_CLICKED), 0);
          }
        }) {}
  ~BoxDriver() { Finish(); }
  void Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Both getters join the thread first. The flags are then final, and anything the actions wrote
  // into captured variables can be read safely.
  bool shown() { Finish(); return shown_; }
  bool leftOpen() { Finish(); return leftOpen_; }

 private:
  // Written by the driver thread and read by the test thread, hence atomic.
  std::atomic<bool> stop_{false}, shown_{false}, leftOpen_{false};
  std::thread thread_;
};

struct Ending {
  const char* name;
  std::function<void(HWND)> act;
  // Index of the button that must end the box. DoModal returns kFirstId plus this index.
  int expectedIndex;
};

TEST(TcxMsgBox, OkDisableAnswersEnterAndClicksButNeverEscOrClose) {
  // With a Default button but no Escape button, Esc, Ctrl+Break (VK_CANCEL) and WM_CLOSE change
  // nothing. The box then ends only through the later click on Disable, index 1.
  const Ending endings[] = {
      {"Enter", [](HWND box) { PostKey(box, VK_RETURN); }, 0},
      {"Esc, Ctrl+Break and close ignored, then Disable clicked",
       [](HWND box) {
         PostKey(box, VK_ESCAPE);
         PostKey(box, VK_CANCEL);
         PostMessageA(box, WM_CLOSE, 0, 0);
         Click(box, kFirstId + 1);
       },
       1},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    const char* title = "Support OK Disable";
    LONG style = 0;
    HWND focus = nullptr, ok = nullptr;
    LRESULT defId = 0;
    // The lambda captures by reference, and the values it records are read only after
    // driver.shown() has joined the thread.
    BoxDriver driver(title, [&](HWND box) {
      style = GetWindowLongA(box, GWL_STYLE);
      focus = FocusOf(box);
      ok = GetDlgItem(box, kFirstId);
      defId = SendMessageA(box, DM_GETDEFID, 0, 0);
      e.act(box);
    });
    TcxMsgBox box(nullptr);
    box.m_title = title;
    box.SetText("Icon image extraction is slow.");
    box.SetIcon(IDI_EXCLAMATION);
    EXPECT_EQ(box.AddButton("OK", TcxMsgBox::Default), kFirstId);
    EXPECT_EQ(box.AddButton("Disable"), kFirstId + 1);
    INT_PTR result = box.DoModal();
    ASSERT_TRUE(driver.shown());
    EXPECT_FALSE(driver.leftOpen());
    EXPECT_EQ(box.PressedIndex(), e.expectedIndex);
    EXPECT_EQ(result, kFirstId + e.expectedIndex);
    // The box has no WS_SYSMENU here, the focus starts on OK, and DM_GETDEFID reports kFirstId
    // flagged with DC_HASDEFID.
    EXPECT_EQ(style & WS_SYSMENU, 0) << "no close box without an escape button";
    EXPECT_EQ(focus, ok);
    EXPECT_EQ(defId, MAKELRESULT(kFirstId, DC_HASDEFID));
  }
}

TEST(TcxMsgBox, YesNoEndsThroughEscapeButtonOrFocusedButton) {
  // With an Escape button, Esc, Ctrl+Break, the close box and the system-menu Close all end
  // through No, index 1. Enter presses whichever button has the focus.
  const Ending endings[] = {
      {"Esc", [](HWND box) { PostKey(box, VK_ESCAPE); }, 1},
      {"Ctrl+Break", [](HWND box) { PostKey(box, VK_CANCEL); }, 1},
      {"close box", [](HWND box) { PostMessageA(box, WM_CLOSE, 0, 0); }, 1},
      {"system menu Close", [](HWND box) { PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, 1},
      {"Enter on the default", [](HWND box) { PostKey(box, VK_RETURN); }, 0},
      {"Enter after Tab to No",
       [](HWND box) {
         PostKey(box, VK_TAB);
         // PostKey reads the focus when it posts. Without this wait, Enter could be aimed at Yes
         // before the Tab has moved the focus to No.
         plt::WaitUntil([&] { return FocusOf(box) == GetDlgItem(box, kFirstId + 1); }, 3000);
         PostKey(box, VK_RETURN);
       },
       1},
      {"click on Yes", [](HWND box) { Click(box, kFirstId); }, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    const char* title = "Support Yes No";
    LONG style = 0;
    BoxDriver driver(title, [&](HWND box) {
      style = GetWindowLongA(box, GWL_STYLE);
      e.act(box);
    });
    TcxMsgBox box(nullptr);
    box.m_title = title;
    box.SetText("Look for the AutoStartup folder?");
    box.SetIcon(IDI_QUESTION);
    box.AddButton("&Yes", TcxMsgBox::Default);
    box.AddButton("&No", TcxMsgBox::Escape);
    box.DoModal();
    ASSERT_TRUE(driver.shown());
    EXPECT_FALSE(driver.leftOpen());
    EXPECT_EQ(box.PressedIndex(), e.expectedIndex);
    EXPECT_NE(style & WS_SYSMENU, 0);
  }
}

// The check boxes get ids kFirstId + 1 and + 2. GetCheckBox counts check boxes from 0, and index 2
// is past the end, so it reads false.
TEST(TcxMsgBox, CheckBoxesSitBelowTheButtonsAndReportTheirState) {
  const char* title = "Support Check Boxes";
  RECT okRect{}, lineRect{}, firstCheck{}, secondCheck{}, client{};
  BoxDriver driver(title, [&](HWND box) {
    okRect = ClientRectOf(box, GetDlgItem(box, kFirstId));
    lineRect = ClientRectOf(box, GetDlgItem(box, kLineId));
    firstCheck = ClientRectOf(box, GetDlgItem(box, kFirstId + 1));
    secondCheck = ClientRectOf(box, GetDlgItem(box, kFirstId + 2));
    GetClientRect(box, &client);
    Click(box, kFirstId + 2);
    PostKey(box, VK_RETURN);  // the focus is on the check box now: Enter goes to the default
  });
  TcxMsgBox box(nullptr);
  box.m_title = title;
  box.SetText("Two options follow.");
  box.AddButton("OK", TcxMsgBox::Default);
  EXPECT_EQ(box.AddCheckBox("First option"), kFirstId + 1);
  EXPECT_EQ(box.AddCheckBox("Second option"), kFirstId + 2);
  box.DoModal();
  ASSERT_TRUE(driver.shown());
  EXPECT_EQ(box.PressedIndex(), 0);
  EXPECT_FALSE(box.GetCheckBox(0));
  EXPECT_TRUE(box.GetCheckBox(1));
  EXPECT_FALSE(box.GetCheckBox(2));
  // Expected layout: the separator line sits below the buttons with 6-pixel side margins, and the
  // first check box is 10 pixels below it at x = 12. The second follows directly beneath.
  EXPECT_GT(lineRect.top, okRect.bottom);
  EXPECT_EQ(lineRect.left, 6);
  EXPECT_EQ(lineRect.right, client.right - 6);
  EXPECT_EQ(firstCheck.top, lineRect.bottom + 10);
  EXPECT_EQ(firstCheck.left, 12);
  EXPECT_EQ(secondCheck.top, firstCheck.bottom);
  EXPECT_LE(secondCheck.bottom, client.bottom);
}

// Text and button measures of a box while it is up.
struct Measures {
  RECT client{}, text{}, icon{};
  std::vector<RECT> buttons;
  LRESULT lines = 0;
  int lastLineBottom = 0;
};

// Reads all measures while the box is up, then posts Enter so the box ends on its default.
Measures Measure(HWND box, int buttons) {
  Measures m;
  GetClientRect(box, &m.client);
  HWND text = GetDlgItem(box, kTextId);
  m.text = ClientRectOf(box, text);
  if (HWND icon = GetDlgItem(box, kIconId)) m.icon = ClientRectOf(box, icon);
  for (int i = 0; i < buttons; ++i) m.buttons.push_back(ClientRectOf(box, GetDlgItem(box, kFirstId + i)));
  m.lines = SendMessageA(text, EM_GETLINECOUNT, 0, 0);
  // Bottom of the last line: its top plus the height of one line.
  LRESULT last = SendMessageA(text, EM_LINEINDEX, WPARAM(m.lines - 1), 0);
  POINTL lastTop{}, firstTop{}, secondTop{};
  SendMessageA(text, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&lastTop), last);
  SendMessageA(text, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&firstTop), 0);
  // Line height is the gap between the tops of the first two lines. A single-line text uses the
  // control's height instead.
  LRESULT second = m.lines > 1 ? SendMessageA(text, EM_LINEINDEX, 1, 0) : 0;
  SendMessageA(text, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&secondTop), second);
  int lineHeight = m.lines > 1 ? secondTop.y - firstTop.y : m.text.bottom - m.text.top;
  m.lastLineBottom = lastTop.y + lineHeight;
  PostKey(box, VK_RETURN);
  return m;
}

TEST(TcxMsgBox, LongTextWrapsBelowFullScreenWidthAndShowsWhole) {
  const char* title = "Support Long Text";
  std::string text;
  // 120 words of the form "wordy0 " come to several hundred characters, too wide for one line at
  // any screen width.
  for (int i = 0; i < 120; ++i) text += "wordy" + std::to_string(i) + " ";
  Measures m;
  BoxDriver driver(title, [&](HWND box) { m = Measure(box, 2); });
  TcxMsgBox box(nullptr);
  box.m_title = title;
  box.SetText(text.c_str());
  box.AddButton("OK", TcxMsgBox::Default);
  box.AddButton("Disable");
  box.DoModal();
  ASSERT_TRUE(driver.shown());
  const int full = GetSystemMetrics(SM_CXFULLSCREEN);
  EXPECT_GT(m.lines, 2);
  EXPECT_LT(m.text.right - m.text.left, full);
  EXPECT_LT(m.client.right, full);
  // EM_POSFROMCHAR gives positions inside the control, so the last line's bottom is compared with
  // the control's height, not with its box coordinates.
  EXPECT_LE(m.lastLineBottom, m.text.bottom - m.text.top) << "every line is inside the control";
  EXPECT_LE(m.text.bottom, m.buttons[0].top);
}

TEST(TcxMsgBox, ShortTextGivesANarrowBoxNoNarrowerThanItsButtonRow) {
  const char* title = "Support Narrow";
  Measures m;
  BoxDriver driver(title, [&](HWND box) { m = Measure(box, 2); });
  TcxMsgBox box(nullptr);
  box.m_title = title;
  box.SetText("Hi.");
  box.SetIcon(IDI_ASTERISK);
  box.AddButton("OK", TcxMsgBox::Default);
  box.AddButton("Disable");
  box.DoModal();
  ASSERT_TRUE(driver.shown());
  ASSERT_EQ(m.buttons.size(), 2u);
  const RECT& a = m.buttons[0];
  const RECT& b = m.buttons[1];
  EXPECT_EQ(m.lines, 1);
  EXPECT_EQ(a.right - a.left, b.right - b.left) << "buttons have one size";
  EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
  EXPECT_EQ(a.top, b.top);
  EXPECT_LT(a.right, b.left);
  // Centred means the left margin of the first button equals the right margin of the second,
  // within 1 pixel for odd widths.
  EXPECT_LE(std::abs(a.left - (m.client.right - b.right)), 1) << "the row is centred";
  const int row = b.right - a.left;
  EXPECT_GT(m.client.right, row);
  // The box must be wider than the button row but narrower than the row plus both margins and 40
  // pixels.
  EXPECT_LT(m.client.right, row + 2 * a.left + 40) << "no wider than the row and its margins";
  EXPECT_GT(m.icon.right, m.icon.left);
  EXPECT_GE(m.text.left, m.icon.right) << "text right of the icon";
  EXPECT_LT(m.text.right - m.text.left, 60);
  EXPECT_LE(m.lastLineBottom, m.text.bottom - m.text.top);
}

TEST(TcxMsgBox, ButtonIdsFollowTheLastIdAndReservedIdsAreRefused) {
  TcxMsgBox box(nullptr);
  // An explicit id such as 500 comes back as given, and the next automatic id is still kFirstId +
  // 1. IDOK and IDCANCEL are refused with 0, and an unshown box reports index -1.
  EXPECT_EQ(box.AddButton("a"), kFirstId);
  EXPECT_EQ(box.AddButton("b", TcxMsgBox::Plain, 500), 500);
  EXPECT_EQ(box.AddCheckBox("c"), kFirstId + 1);
  EXPECT_EQ(box.AddButton("ok", TcxMsgBox::Plain, IDOK), 0);
  EXPECT_EQ(box.AddButton("cancel", TcxMsgBox::Plain, IDCANCEL), 0);
  EXPECT_EQ(box.PressedIndex(), -1);
  EXPECT_FALSE(box.GetCheckBox(0));
}

// The switch-off convention, with a value of its own under the real Warnings key.
class SilenceableWarning : public ::testing::Test {
 protected:
  // A value of its own under PL_REG_WARNINGS. It is cleared in SetUp and TearDown so that no
  // stored answer carries over between tests.
  static constexpr const char* kValue = "SupportTestWarning";
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() { CReg(PL_REG_WARNINGS).DeleteValue(kValue); }
  static bool Stored(DWORD* value) { return CReg(PL_REG_WARNINGS).ReadDword(kValue, *value); }

  // Shows the warning and lets `act` answer it; returns the result, `shown` tells whether a box came.
  static int Show(const std::function<void(HWND)>& act, bool* shown) {
    const char* title = "Plurana - Support Warning";
    BoxDriver driver(title, act);
    // The warning adds a "Do not show this message again" check box after the two buttons. Its id
    // is therefore kFirstId + 2.
    int result = ShowSilenceableWarning(nullptr, nullptr, kValue, title, IDI_EXCLAMATION, "Something is slow.",
                                        {{"OK", TcxMsgBox::Default}, {"Disable", TcxMsgBox::Plain}});
    *shown = driver.shown();
    return result;
  }
};

// A checked box with a click on Disable returns 1 and stores 0. After that, the warning returns -1
// without showing, and the driver gives up after its 10 s wait.
TEST_F(SilenceableWarning, CheckedBoxStoresZeroAndSilencesTheWarning) {
  bool shown = false;
  std::string checkText;
  int result = Show([&](HWND box) {
    char text[64] = {};
    GetWindowTextA(GetDlgItem(box, kFirstId + 2), text, sizeof(text));
    checkText = text;
    Click(box, kFirstId + 2);
    Click(box, kFirstId + 1);
  }, &shown);
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(checkText, "Do not show this message again");
  DWORD value = 7;
  EXPECT_TRUE(Stored(&value));
  EXPECT_EQ(value, 0u);

  EXPECT_EQ(Show([](HWND box) { PostKey(box, VK_RETURN); }, &shown), -1);
  EXPECT_FALSE(shown);
}

// Unchecked, Enter returns 0 and stores nothing, in both rounds. A stored 1 does not silence the
// warning.
TEST_F(SilenceableWarning, UncheckedBoxStoresNothingAndShowsAgain) {
  for (int round = 0; round < 2; ++round) {
    bool shown = false;
    EXPECT_EQ(Show([](HWND box) { PostKey(box, VK_RETURN); }, &shown), 0);
    EXPECT_TRUE(shown);
    DWORD value = 7;
    EXPECT_FALSE(Stored(&value));
  }
  CReg(PL_REG_WARNINGS).WriteDword(kValue, 1);  // a stored 1 also shows
  bool shown = false;
  EXPECT_EQ(Show([](HWND box) { Click(box, kFirstId + 1); }, &shown), 1);
  EXPECT_TRUE(shown);
}

}  // namespace
