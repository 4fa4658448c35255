// The switch-progress dialog seen from outside: when it shows, when it stays, and the choice
// "Only show this dialog when an error occurs".
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <utility>
#include <vector>
#include "E2e.h"
#include "RemoteBuffer.h"
#include "plWire.h"

namespace {

const char kOnlyOnError[] = "Only show this dialog when an error occurs";
const char kHideFailedBox[] = "Plurana - Failed to hide windows";

// The progress dialog of a switch to desktop (one-based), visible or not.
HWND ProgressDialog(const plt::Plurana& pl, int desktop, bool visibleOnly = true) {
  std::string title = "Plurana - Switching to Desktop " + std::to_string(desktop);
  return plt::FindTopWindow(title.c_str(), const_cast<plt::Plurana&>(pl).Proc().Pid(), visibleOnly);
}

bool Topmost(HWND w) { return (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

bool Checked(HWND dlg, const char* text) {
  HWND box = FindWindowExA(dlg, nullptr, "Button", text);
  DWORD_PTR state = 0;
  SendMessageTimeoutA(box, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
  return state == BST_CHECKED;
}

// Switches to desktop and notes whether its progress dialog showed at any poll from the request
// until well after the switch (past the dialog's settling timer).
bool SwitchWatched(const plt::Plurana& pl, int desktop, bool* shown) {
  auto watch = [&] { *shown |= ProgressDialog(pl, desktop) != nullptr; };
  plt::Process second("\"" + plt::BinPath("pl.exe") + "\" " + std::to_string(desktop), false);
  bool switched = e2e::WaitCurrent(desktop, 20000, watch);
  plt::WaitUntil([&] { watch(); return *shown; }, 500);
  return switched;
}

// Starts a switch to desktop and waits for the question about windows that do not hide,
// noting whether the progress dialog showed before it.
bool SwitchUntilHideFails(const plt::Plurana& pl, int desktop, bool* shownBefore) {
  e2e::RequestSwitch(desktop);
  return plt::WaitUntil([&] {
    *shownBefore |= ProgressDialog(pl, desktop) != nullptr;
    return plt::FindTopWindow(kHideFailedBox) != nullptr;
  }, 15000);
}

// The rows the dialog's list shows, as (operation, status), read through the list's own messages.
std::vector<std::pair<std::string, std::string>> ListedRows(HWND dlg) {
  std::vector<std::pair<std::string, std::string>> rows;
  HWND list = FindWindowExA(dlg, nullptr, "SysListView32", nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  e2e::RemoteBuffer remote(pid, 4096);
  if (!list || !remote.Valid()) return rows;
  constexpr size_t kText = 1024;
  DWORD_PTR count = 0;
  SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
  for (int i = 0; i < int(count); ++i) {
    std::string column[2];
    for (int sub = 0; sub < 2; ++sub) {
      LVITEMA item{};
      item.iSubItem = sub;
      item.pszText = remote.At(kText);
      item.cchTextMax = 256;
      char text[256] = "";
      DWORD_PTR ignored;
      if (remote.Write(0, &item, sizeof(item)) && remote.Write(kText, "", 1) &&
          SendMessageTimeoutA(list, LVM_GETITEMTEXTA, i, LPARAM(remote.At(0)), SMTO_ABORTIFHUNG, 5000, &ignored))
        remote.Read(kText, text, sizeof(text) - 1);
      column[sub] = text;
    }
    rows.emplace_back(column[0], column[1]);
  }
  return rows;
}

// The status of the first row whose operation starts with `operation` (the whole text unless
// prefix is set).
std::string StatusOf(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& operation,
                     bool prefix = false) {
  for (const auto& row : rows)
    if (prefix ? row.first.rfind(operation, 0) == 0 : row.first == operation) return row.second;
  return "(not listed)";
}

class SwitchProgress : public e2e::Session {
 protected:
  SwitchProgress() : Session("c:\\plurana-progress.log") {}
};

TEST_F(SwitchProgress, OnlyOnErrorHidesCleanSwitchesAndKeepsAFailedOneOpen) {
  plt::SetDword("Settings", "EnableSwitchProgBar", 0);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app, hung;
  ASSERT_TRUE(app.Create("window name=a title=Plain"));

  bool shown = false;
  ASSERT_TRUE(SwitchWatched(pl, 2, &shown));
  EXPECT_FALSE(shown) << "a switch without failures never shows the dialog";
  EXPECT_TRUE(ProgressDialog(pl, 2, false)) << "the dialog was prepared for the switch, hidden";

  // A window of desktop 2 that does not answer cannot be hidden.
  HWND stuck = hung.Create("window name=h title=Hung");
  ASSERT_TRUE(stuck);
  ASSERT_TRUE(hung.Command("hang 30000"));
  bool shownBefore = false;
  ASSERT_TRUE(SwitchUntilHideFails(pl, 1, &shownBefore));
  EXPECT_FALSE(shownBefore) << "hidden until something fails";
  ASSERT_TRUE(plt::AnswerBox(kHideFailedBox, "&No"));
  HWND dlg = nullptr;
  EXPECT_TRUE(plt::WaitUntil([&] { return (dlg = ProgressDialog(pl, 1)) != nullptr; }))
      << "the failure shows the dialog";
  ASSERT_TRUE(e2e::WaitCurrent(1, 10000));
  EXPECT_FALSE(plt::WaitUntil([&] { return !IsWindowVisible(dlg); }, 1000)) << "left open after the switch";
  EXPECT_TRUE(Checked(dlg, kOnlyOnError));
  hung.Proc().Kill();
}

TEST_F(SwitchProgress, TickingOnlyOnErrorAndOkTurnsTheDialogOff) {
  plt::Plurana pl;  // EnableSwitchProgBar is on by default
  ASSERT_TRUE(pl.Started());
  e2e::TestApp hung;
  ASSERT_TRUE(hung.Create("window name=h title=Hung"));
  ASSERT_TRUE(hung.Command("hang 30000"));

  bool shownBefore = false;
  ASSERT_TRUE(SwitchUntilHideFails(pl, 2, &shownBefore));
  EXPECT_TRUE(shownBefore) << "shown for every switch";
  HWND dlg = ProgressDialog(pl, 2);
  ASSERT_TRUE(dlg);
  EXPECT_FALSE(Topmost(dlg)) << "the dialog does not cover the question";
  ASSERT_TRUE(plt::AnswerBox(kHideFailedBox, "&No"));
  ASSERT_TRUE(e2e::WaitCurrent(2, 10000));
  EXPECT_TRUE(plt::WaitUntil([&] { return Topmost(dlg); })) << "topmost again once the question is answered";
  EXPECT_FALSE(plt::WaitUntil([&] { return !IsWindowVisible(dlg); }, 1000)) << "left open after a failure";
  hung.Proc().Kill();

  EXPECT_FALSE(Checked(dlg, kOnlyOnError));
  ASSERT_TRUE(plt::ClickButton(dlg, kOnlyOnError));
  ASSERT_TRUE(plt::WaitUntil([&] { return Checked(dlg, kOnlyOnError); }));
  ASSERT_TRUE(plt::ClickButton(dlg, "OK"));
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(dlg); })) << "OK closes the dialog";

  bool shown = false;
  ASSERT_TRUE(SwitchWatched(pl, 1, &shown));
  EXPECT_FALSE(shown) << "later clean switches no longer show it";

  ASSERT_TRUE(pl.Close());
  DWORD enabled = 99;
  EXPECT_TRUE(plt::GetDword("Settings", "EnableSwitchProgBar", &enabled));
  EXPECT_EQ(enabled, 0u) << "the choice is kept";
}

TEST_F(SwitchProgress, AfterAFailedHideEveryWindowRowIsListedAndTheStuckOneReadsFailed) {
  plt::Plurana pl;  // the dialog shows for every switch
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app, hung;
  const std::vector<std::string> titles = {"Row1", "Row2", "Row3", "Row4", "Row5", "Row6"};
  for (const std::string& title : titles) ASSERT_TRUE(app.Create("window title=" + title));
  ASSERT_TRUE(hung.Create("window name=h title=Stuck"));
  ASSERT_TRUE(hung.Command("hang 30000"));

  bool shownBefore = false;
  ASSERT_TRUE(SwitchUntilHideFails(pl, 2, &shownBefore));
  ASSERT_TRUE(plt::AnswerBox(kHideFailedBox, "&No"));
  ASSERT_TRUE(e2e::WaitCurrent(2, 10000));
  HWND dlg = ProgressDialog(pl, 2);
  ASSERT_TRUE(dlg);
  // The settling timer has run once the status reads "Completed"; the list is final then.
  ASSERT_TRUE(plt::WaitUntil([&] { return FindWindowExA(dlg, nullptr, "Static", "Completed") != nullptr; }));

  auto rows = ListedRows(dlg);
  EXPECT_EQ(StatusOf(rows, "Hide Desktop 1"), "FAILED");
  EXPECT_EQ(StatusOf(rows, "Hide Windows (", true), "FAILED");
  EXPECT_EQ(StatusOf(rows, "Stuck"), "FAILED") << "the window that failed stays readable";
  for (const std::string& title : titles) EXPECT_EQ(StatusOf(rows, title), "Complete") << title;
  EXPECT_EQ(StatusOf(rows, "Show Desktop 2"), "Complete");
  hung.Proc().Kill();
}

}  // namespace
