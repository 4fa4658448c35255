// The Options dialog driven the way a user drives it: opened from the control menu's command, its
// groups opened and its controls found by their labels, clicked and filled in, closed with O&K or
// &Cancel. Checked by what the registry holds afterwards and by what the running program does at
// once: tray icons and tips, hotkeys, the number of desktops and where windows went.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <map>
#include <set>
#include <sstream>
#include "E2e.h"
#include "FakeShell.h"
#include "PLDeskPassword.h"
#include "TrayReader.h"
#include "plWire.h"
#include "resource.h"

namespace {

using e2e::Press;
using e2e::Visible;
using Snapshot = std::map<std::string, std::string>;  // "key\value" -> type and data

const char kTitle[] = "Plurana - Options";

// Every value under the Settings key, subkeys included.
void ReadKey(HKEY key, const std::string& path, Snapshot& out) {
  char name[512];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof(name), dataSize = sizeof(data), type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    out[path + "\\" + name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
  }
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof(name);
    if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    out[path + "\\" + name + "\\"] = "key";
    ReadKey(sub, path + "\\" + name, out);
    RegCloseKey(sub);
  }
}

Snapshot SettingsSnapshot() {
  Snapshot s;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, PL_REG_SETTINGS, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    ReadKey(key, "Settings", s);
    RegCloseKey(key);
  }
  return s;
}

// The names whose values differ between two snapshots (added, removed or changed).
std::set<std::string> Changed(const Snapshot& before, const Snapshot& after) {
  std::set<std::string> names;
  for (const auto& [name, value] : before) {
    auto it = after.find(name);
    if (it == after.end() || it->second != value) names.insert(name);
  }
  for (const auto& [name, value] : after)
    if (!before.count(name)) names.insert(name);
  return names;
}

std::string Text(HWND w) {
  char text[512] = {};
  SendMessageTimeoutA(w, WM_GETTEXT, sizeof(text), LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof(name));
  return name;
}

// The Options dialog of a running pl.exe, found and driven from outside.
class OptionsDialog {
 public:
  // Opens it with a command of the control menu: "&Options..." or a desktop's "&Configure".
  explicit OptionsDialog(plt::Plurana& pl, UINT command = ID_OPTIONS) : pid_(pl.Proc().Pid()) {
    PostMessageA(pl.Window(), WM_COMMAND, command, 0);
    plt::WaitUntil([&] { return (dialog_ = plt::FindTopWindow(kTitle, pid_)) != nullptr; }, 10000);
    tree_ = dialog_ ? GetDlgItem(dialog_, IDC_OPTIONS_TREE) : nullptr;
  }
  ~OptionsDialog() {
    if (Open()) PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
  }
  bool Open() const { return dialog_ && IsWindow(dialog_); }
  HWND Handle() const { return dialog_; }

  // The value control of the item labelled `label`, the first after the group button `group`.
  HWND Item(const char* group, const char* label) const {
    bool inGroup = false;
    for (HWND c = GetWindow(tree_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      std::string cls = ClassOf(c), text = Text(c);
      if (!inGroup) inGroup = cls == "Button" && text == group;
      else if (cls == "Static" && text == label) return GetWindow(c, GW_HWNDNEXT);
    }
    return nullptr;
  }
  HWND Group(const char* label) const {
    for (HWND c = GetWindow(tree_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (ClassOf(c) == "Button" && Text(c) == label) return c;
    return nullptr;
  }
  // Clicks a group open; true when its rows show.
  bool OpenGroup(const char* label) const {
    HWND g = Group(label);
    if (!g) return false;
    if (!IsOpen(label)) SendMessageA(g, BM_CLICK, 0, 0);
    return IsOpen(label);
  }
  bool IsOpen(const char* label) const {
    HWND g = Group(label);
    return g && SendMessageA(g, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  bool Type(const char* group, const char* label, const std::string& text) const {
    HWND edit = Item(group, label);
    return edit && IsWindowVisible(edit) && SendMessageA(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
  }
  bool Click(const char* group, const char* label) const {
    HWND box = Item(group, label);
    if (!box || !IsWindowVisible(box)) return false;
    SendMessageA(box, BM_CLICK, 0, 0);
    return true;
  }
  bool SetHotKey(const char* group, const char* label, BYTE vk, BYTE flags) const {
    HWND control = Item(group, label);
    if (!control || !IsWindowVisible(control)) return false;
    SendMessageA(control, HKM_SETHOTKEY, MAKEWORD(vk, flags), 0);
    return true;
  }
  // Presses a button of the dialog (posted: what it starts may ask the user first).
  void Press(int id) const { PostMessageA(GetDlgItem(dialog_, id), BM_CLICK, 0, 0); }
  bool WaitClosed() const {
    return plt::WaitUntil([&] { return !IsWindow(dialog_); }, 20000);
  }

 private:
  DWORD pid_;
  HWND dialog_ = nullptr;
  HWND tree_ = nullptr;
};

// Sets the number of desktops in the dialog and confirms with O&K; with `told`, the box that
// counts what moved off the removed desktops must come and is answered.
::testing::AssertionResult ChangeDesktopCount(plt::Plurana& pl, int count, bool told) {
  OptionsDialog options(pl);
  if (!options.Open() || !options.OpenGroup("Virtual Desktops") ||
      !options.Type("Virtual Desktops", "Number of Virtual Desktops", std::to_string(count)))
    return ::testing::AssertionFailure() << "the number item was not reached";
  options.Press(IDOK);
  if (told && !plt::AnswerBox("Plurana - Number of Desktops", "OK"))
    return ::testing::AssertionFailure() << "no box told what moved";
  if (!options.WaitClosed()) return ::testing::AssertionFailure() << "the dialog stayed open";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsTips(const std::vector<std::string>& expected) {
  std::vector<std::string> seen;
  if (plt::WaitUntil([&] { return (seen = e2e::TrayTips()) == expected; }, 15000)) return ::testing::AssertionSuccess();
  std::ostringstream text;
  for (const std::string& tip : seen) text << " [" << tip << "]";
  return ::testing::AssertionFailure() << "tray shows:" << text.str();
}

// The texts of a box other than its buttons' (the message is in a rich edit), one per line.
std::string BoxText(HWND box) {
  std::string text;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) != "Button") text += Text(c) + "\n";
  return text;
}

// Hotkeys this test process holds, as another program would; given back at the end.
class HeldHotKeys {
 public:
  bool Hold(UINT mods, UINT vk) {
    if (!RegisterHotKey(nullptr, next_, mods, vk)) return false;
    ids_.push_back(next_++);
    return true;
  }
  ~HeldHotKeys() {
    for (int id : ids_) UnregisterHotKey(nullptr, id);
  }

 private:
  int next_ = 0x3F00;
  std::vector<int> ids_;
};

// The first visible edit control among the descendants of w.
HWND FirstEdit(HWND w) {
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    if (ClassOf(c) == "Edit") return c;
    if (HWND inner = FirstEdit(c)) return inner;
  }
  return nullptr;
}

// A visible dialog of process pid other than `except`, or null.
HWND OtherDialog(DWORD pid, HWND except) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && w != except && IsWindowVisible(w) && ClassOf(w) == "#32770") return w;
  }
  return nullptr;
}

// True when this process can take the hotkey (nobody else holds it); it is given back at once.
bool HotKeyFree(UINT mods, UINT vk) {
  if (!RegisterHotKey(nullptr, 0x3FFF, mods, vk)) return false;
  UnregisterHotKey(nullptr, 0x3FFF);
  return true;
}

class Options : public e2e::Session {
 protected:
  Options() : Session("c:\\plurana-options.log") {}
  void SetUp() override {
    Session::SetUp();
    plt::SetDword("Settings", "EnableSwitchProgBar", 0);
    plt::SetDword("Settings", "ShowToolBar", 0);
  }
};

TEST_F(Options, CancelWritesNothingAndOkWritesExactlyTheEditedValues) {
  // A hotkey with the Windows key, which the hotkey control cannot show, and a style bit beyond
  // the two check boxes: an untouched row keeps both.
  plt::SetString("Settings\\Desktop3", "HotKeyMods", "10");
  plt::SetDword("Settings\\Desktop4", "Style", 0x13);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-Win-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
  const Snapshot before = SettingsSnapshot();
  {
    OptionsDialog options(pl);
    ASSERT_TRUE(options.Open());
    EXPECT_TRUE(options.Click("General", "Show AutoStartup Monitor"));
    ASSERT_TRUE(options.OpenGroup("Virtual Desktops"));
    EXPECT_TRUE(options.Type("Virtual Desktops", "Number of Virtual Desktops", "3"));
    ASSERT_TRUE(options.OpenGroup("Desktop 2"));
    EXPECT_TRUE(options.Type("Desktop 2", "Name", "Cancelled"));
    options.Press(IDCANCEL);
    ASSERT_TRUE(options.WaitClosed());
  }
  EXPECT_EQ(SettingsSnapshot(), before) << "Cancel leaves the whole Settings key as it was";

  {
    OptionsDialog options(pl);
    ASSERT_TRUE(options.Open());
    EXPECT_TRUE(options.Click("General", "Show AutoStartup Monitor"));
    ASSERT_TRUE(options.OpenGroup("Virtual Desktops"));
    ASSERT_TRUE(options.OpenGroup("Desktop 2"));
    EXPECT_TRUE(options.Type("Desktop 2", "Name", "Mail"));
    EXPECT_TRUE(options.Click("Desktop 2", "Show Taskbar"));
    ASSERT_TRUE(options.OpenGroup("Advanced"));
    EXPECT_TRUE(options.Type("Advanced", "Window timeout (seconds)", "25"));
    EXPECT_TRUE(options.Click("Advanced", "Maintain focus for each desktop"));  // applied, never stored
    options.Press(IDOK);
    ASSERT_TRUE(options.WaitClosed());
  }
  const Snapshot after = SettingsSnapshot();
  EXPECT_EQ(Changed(before, after),
            (std::set<std::string>{"Settings\\EnableAutoStartupMonitor", "Settings\\WindowTimeout",
                                   "Settings\\Desktop2\\Title", "Settings\\Desktop2\\Style"}));
  DWORD value = 99;
  EXPECT_TRUE(plt::GetDword("Settings", "EnableAutoStartupMonitor", &value) && value == 0);
  EXPECT_TRUE(plt::GetDword("Settings", "WindowTimeout", &value) && value == 25);
  EXPECT_TRUE(plt::GetDword("Settings\\Desktop2", "Style", &value) && value == 5) << "the desktop without the taskbar";
  std::string title;
  EXPECT_TRUE(plt::GetString("Settings\\Desktop2", "Title", &title) && title == "Mail");
  // The new name shows at once in the tray.
  EXPECT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Mail (Ctrl-2)", "Desktop 3 (Ctrl-Win-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
}

TEST_F(Options, FewerDesktopsKeepEveryWindowAndMoreWorkAtOnce) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  ASSERT_TRUE(e2e::SwitchTo(4));
  HWND fourth = app.Create("window name=d4 title=OnFour x=60 y=60");
  ASSERT_TRUE(e2e::SwitchTo(5));
  HWND fifth = app.Create("window name=d5 title=OnFive x=300 y=200");
  ASSERT_TRUE(fourth && fifth);
  ASSERT_TRUE(e2e::SwitchTo(1));
  ASSERT_FALSE(Visible(fourth) || Visible(fifth));

  ASSERT_TRUE(ChangeDesktopCount(pl, 3, true)) << "the move of the windows is told";
  EXPECT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Arrange (Alt-A)"}));
  EXPECT_EQ(UINT_PTR(GetPropA(pl.Window(), PL_PROP_NUMBER_OF_DESKTOPS)), 3u);
  DWORD count = 0;
  EXPECT_TRUE(plt::GetDword("Settings", "DeskCount", &count) && count == 3);
  EXPECT_TRUE(HotKeyFree(MOD_CONTROL, '4') && HotKeyFree(MOD_CONTROL, '5')) << "the removed desktops' hotkeys are gone";
  EXPECT_FALSE(HotKeyFree(MOD_CONTROL, '3'));

  // "pl.exe 5" is refused now as any desktop beyond the count is; "pl.exe 3", forwarded after
  // it, is handled after it. No window was lost: both are on desktop 3.
  bool sawFive = false;
  e2e::RequestSwitch(5);
  e2e::RequestSwitch(3);
  ASSERT_TRUE(e2e::WaitCurrent(3, 20000, [&] { sawFive |= e2e::CurrentDesktop() == 4; }));
  EXPECT_FALSE(sawFive);
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(fourth) && Visible(fifth); }, 10000));
  EXPECT_EQ(e2e::MapOf(fourth), 1u << 2);
  EXPECT_EQ(e2e::MapOf(fifth), 1u << 2);

  // Raised to seven: the new desktops are there at once.
  ASSERT_TRUE(ChangeDesktopCount(pl, 7, false));
  EXPECT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Desktop 6 (Ctrl-6)", "Desktop 7 (Ctrl-7)", "Arrange (Alt-A)"}));
  ASSERT_TRUE(e2e::SwitchTo(7));
  EXPECT_FALSE(Visible(fourth) || Visible(fifth));
  Press({VK_CONTROL, '3'});
  EXPECT_TRUE(e2e::WaitCurrent(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(fourth) && Visible(fifth); }, 10000));
}

TEST_F(Options, FewerDesktopsMoveTheDesktopIconsOfTheRemovedOnesToo) {
  // Desktop 5 has an icon of its own; "Stay" joins desktop 1 at start, where it stands.
  HWND shell = plfx::FakeShellProgman();
  ASSERT_TRUE(shell);
  struct Items {
    HWND shell;
    ~Items() {
      for (const char* name : {"OnFive", "Stay"}) plfx::Send(shell, std::string("remove ") + name);
    }
  } items{shell};
  ASSERT_GT(plfx::Send(shell, "add OnFive 300 300"), 0);
  ASSERT_GT(plfx::Send(shell, "add Stay 100 100"), 0);
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, PL_REG_SETTINGS "\\Desktop5\\Icon Positions", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const LONG at[2] = {300, 300};
    RegSetValueExA(key, "OnFive", 0, REG_BINARY, reinterpret_cast<const BYTE*>(at), sizeof(at));
    RegCloseKey(key);
    plt::SetDword("Settings\\Desktop5", "IconPositionsValid", 1);
  }
  const plfx::ShellItem parked{"OnFive", 4096, 4096}, shown{"OnFive", 300, 300};
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(plt::WaitUntil([&] { return plfx::FakeShellItem("OnFive") == parked; }, 10000))
      << "desktop 5's icon is out of sight on desktop 1";

  ASSERT_TRUE(ChangeDesktopCount(pl, 3, true)) << "the move of the icon is told";
  // Desktop 3, the last one left, shows it where desktop 5 did; desktop 1 still does not.
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(plt::WaitUntil([&] { return plfx::FakeShellItem("OnFive") == shown; }, 10000))
      << plfx::FakeShellItem("OnFive");
  EXPECT_EQ(plfx::FakeShellItem("Stay"), (plfx::ShellItem{"Stay", 4096, 4096}));
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([&] { return plfx::FakeShellItem("OnFive") == parked; }, 10000));
  EXPECT_EQ(plfx::FakeShellItem("Stay"), (plfx::ShellItem{"Stay", 100, 100}));
}

TEST_F(Options, TheLogFileIsChosenWithTheFileDialogOfItsBrowseButton) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  const std::string picked = "c:\\plurana-picked.log";
  {
    OptionsDialog options(pl);
    ASSERT_TRUE(options.Open());
    ASSERT_TRUE(options.OpenGroup("Logging"));
    HWND edit = options.Item("Logging", "Log file");
    ASSERT_TRUE(edit);
    EXPECT_EQ(Text(edit), "c:\\plurana-options.log");
    HWND browse = GetNextDlgTabItem(options.Handle(), edit, FALSE);
    ASSERT_TRUE(browse && IsWindowVisible(browse)) << "the key after the edit reaches the browse button";
    EXPECT_EQ(Text(browse), "...");
    PostMessageA(browse, BM_CLICK, 0, 0);
    HWND files = nullptr;
    ASSERT_TRUE(plt::WaitUntil([&] { return (files = plt::FindTopWindow("Log file", pl.Proc().Pid())) != nullptr; }, 10000));
    HWND name = nullptr;
    ASSERT_TRUE(plt::WaitUntil([&] { return (name = FirstEdit(files)) != nullptr; }));
    SendMessageA(name, WM_SETTEXT, 0, LPARAM(picked.c_str()));
    PostMessageA(files, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindow(files); }));
    EXPECT_TRUE(plt::WaitUntil([&] { return lstrcmpiA(Text(edit).c_str(), picked.c_str()) == 0; })) << Text(edit);
    options.Press(IDOK);
    ASSERT_TRUE(options.WaitClosed());
  }
  std::string stored;
  EXPECT_TRUE(plt::GetString("Settings", "DebugFile", &stored));
  EXPECT_EQ(lstrcmpiA(stored.c_str(), picked.c_str()), 0) << stored;
  DeleteFileA(picked.c_str());
}

TEST_F(Options, ADesktopIconSetInItsItemIsStoredAndShownInTheTray) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // pl.exe's icons 100 to 109 are the first in the file: index 7 is desktop 7's icon.
  const int kIndex = 7, kShown = IDI_DESKTOP_FIRST + 6;
  const std::string file = plt::BinPath("pl.exe");
  auto desktop2Shows = [](int icon) {
    return plt::WaitUntil([&] {
      for (const e2e::TrayIcon& t : e2e::ReadTrayIcons())
        if (t.tip == "Desktop 2 (Ctrl-2)") return e2e::IconShows(t, {icon});
      return false;
    }, 10000);
  };
  ASSERT_TRUE(desktop2Shows(IDI_DESKTOP_FIRST + 1));
  // Each round: what the item shows, what is typed into it, what is stored after O&K and which
  // icon the tray then shows. An emptied file name keeps the file in force.
  const struct Round {
    std::string shownFile, shownIndex, file, index;
    DWORD storedIndex;
    int icon;
  } rounds[] = {
      {"", "2", file, std::to_string(kIndex), DWORD(kIndex), kShown},
      {file, std::to_string(kIndex), "", "4", 4, IDI_DESKTOP_FIRST + 3},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE("typed [" + round.file + "] [" + round.index + "]");
    {
      OptionsDialog options(pl);
      ASSERT_TRUE(options.Open());
      ASSERT_TRUE(options.OpenGroup("Virtual Desktops"));
      ASSERT_TRUE(options.OpenGroup("Desktop 2"));
      HWND name = options.Item("Desktop 2", "Icon");
      ASSERT_TRUE(name);
      // File name, index and browse button, one after the other by keyboard.
      HWND index = GetNextDlgTabItem(options.Handle(), name, FALSE);
      HWND browse = index ? GetNextDlgTabItem(options.Handle(), index, FALSE) : nullptr;
      ASSERT_TRUE(index && browse);
      EXPECT_TRUE(IsWindowVisible(index) && IsWindowVisible(browse));
      EXPECT_EQ(Text(browse), "...");
      EXPECT_EQ(Text(name), round.shownFile);
      EXPECT_EQ(Text(index), round.shownIndex);
      // The browse button opens a picker (the shell's icon picker; the file dialog where the shell
      // has only a stub of it, as Wine 8 does); cancelled, it changes nothing.
      PostMessageA(browse, BM_CLICK, 0, 0);
      HWND picker = nullptr;
      ASSERT_TRUE(plt::WaitUntil(
          [&] { return (picker = OtherDialog(pl.Proc().Pid(), options.Handle())) != nullptr; }, 10000));
      PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
      ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindow(picker); }, 15000));
      EXPECT_EQ(Text(name), round.shownFile);
      EXPECT_EQ(Text(index), round.shownIndex);
      SendMessageA(name, WM_SETTEXT, 0, LPARAM(round.file.c_str()));
      SendMessageA(index, WM_SETTEXT, 0, LPARAM(round.index.c_str()));
      options.Press(IDOK);
      ASSERT_TRUE(options.WaitClosed());
    }
    std::string stored, other;
    DWORD number = 0;
    EXPECT_TRUE(plt::GetString("Settings\\Desktop2", "IconFile", &stored) && stored == file) << stored;
    EXPECT_TRUE(plt::GetDword("Settings\\Desktop2", "IconNumber", &number) && number == round.storedIndex) << number;
    EXPECT_FALSE(plt::GetString("Settings\\Desktop3", "IconFile", &other) && !other.empty()) << "others keep theirs";
    EXPECT_TRUE(desktop2Shows(round.icon)) << "the tray shows the new icon at once";
  }
}

TEST_F(Options, MaintainFocusDecidesWhetherReturningToADesktopActivatesItsLastActiveWindow) {
  for (bool maintain : {true, false}) {
    SCOPED_TRACE(maintain ? "maintained (the default)" : "not maintained");
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    {
      OptionsDialog options(pl);
      ASSERT_TRUE(options.Open());
      ASSERT_TRUE(options.OpenGroup("Advanced"));
      HWND box = options.Item("Advanced", "Maintain focus for each desktop");
      ASSERT_TRUE(box);
      EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED) << "on at every start";
      if (!maintain) {
        EXPECT_TRUE(options.Click("Advanced", "Maintain focus for each desktop"));
      }
      options.Press(IDOK);
      ASSERT_TRUE(options.WaitClosed());
    }
    // Activated after the dialog closed: a is desktop 1's last active window.
    e2e::TestApp app;
    HWND a = app.Create("window name=a title=FocusA x=50 y=50");
    HWND b = app.Create("window name=b title=FocusB x=300 y=200");
    ASSERT_TRUE(a && b);
    for (HWND w : {b, a}) ASSERT_TRUE(e2e::Activate(w));
    ASSERT_TRUE(e2e::SwitchTo(2));
    SetForegroundWindow(pl.Window());  // the foreground is elsewhere while desktop 2 is current
    ASSERT_TRUE(e2e::SwitchTo(1));     // recorded as current once the switch has ended
    ASSERT_TRUE(plt::WaitUntil([&] { return Visible(a) && Visible(b); }));
    if (maintain)
      EXPECT_TRUE(plt::WaitUntil([&] { return GetForegroundWindow() == a; })) << "a is active again";
    else
      EXPECT_NE(GetForegroundWindow(), a) << "the switch activated a";
  }
}

TEST_F(Options, ChangedHotKeysWorkAtOnceAndATakenOneIsTold) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // Another program holds Ctrl+Alt+Z.
  ASSERT_TRUE(RegisterHotKey(nullptr, 0x3FFE, MOD_CONTROL | MOD_ALT, 'Z'));
  {
    OptionsDialog options(pl);
    ASSERT_TRUE(options.Open());
    ASSERT_TRUE(options.OpenGroup("Virtual Desktops"));
    ASSERT_TRUE(options.OpenGroup("Desktop 2"));
    EXPECT_TRUE(options.SetHotKey("Desktop 2", "Switch Hotkey", 'Y', HOTKEYF_CONTROL | HOTKEYF_ALT));
    ASSERT_TRUE(options.OpenGroup("Desktop 3"));
    EXPECT_TRUE(options.SetHotKey("Desktop 3", "Switch Hotkey", 'Z', HOTKEYF_CONTROL | HOTKEYF_ALT));
    options.Press(IDOK);
    EXPECT_TRUE(plt::AnswerBox("Plurana - Hotkeys", "OK")) << "Ctrl+Alt+Z is held by this test";
    ASSERT_TRUE(options.WaitClosed());
  }
  UnregisterHotKey(nullptr, 0x3FFE);
  EXPECT_TRUE(HotKeyFree(MOD_CONTROL, '2')) << "the old hotkey is given back";
  std::string key;
  EXPECT_TRUE(plt::GetString("Settings\\Desktop2", "HotKey", &key) && key == "89");
  Press({VK_CONTROL, VK_MENU, 'Y'});
  EXPECT_TRUE(e2e::WaitCurrent(2)) << "the new hotkey switches without a restart";
}

TEST_F(Options, ATakenHotKeyIsToldOnceForEachChangeNotAgainWhenTheTrayModeChanges) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HeldHotKeys held;
  ASSERT_TRUE(held.Hold(MOD_CONTROL | MOD_ALT, 'Z') && held.Hold(MOD_CONTROL | MOD_ALT, 'X'));
  // Gives desktop `desktop` the switch hotkey Ctrl+Alt+vk with O&K; the text of the hotkey box
  // that follows ("" when none comes).
  auto setSwitchHotKey = [&](const char* desktop, BYTE vk) {
    OptionsDialog options(pl);
    if (!options.Open() || !options.OpenGroup("Virtual Desktops") || !options.OpenGroup(desktop) ||
        !options.SetHotKey(desktop, "Switch Hotkey", vk, HOTKEYF_CONTROL | HOTKEYF_ALT))
      return std::string("(the dialog did not open)");
    options.Press(IDOK);
    HWND box = nullptr;
    plt::WaitUntil([&] { return (box = plt::FindTopWindow("Plurana - Hotkeys")) != nullptr; }, 10000);
    std::string text = box ? BoxText(box) : std::string();
    if (box) plt::ClickButton(box, "OK");
    options.WaitClosed();
    return text;
  };
  std::string told = setSwitchHotKey("Desktop 3", 'Z');
  EXPECT_NE(told.find("Ctrl-Alt-Z"), std::string::npos) << told;

  // Each command of the control menu that changes the tray applies the settings again, hotkeys
  // included; it is handled (the sent command returns, the tray follows) without a box about
  // Ctrl+Alt+Z.
  const std::vector<std::string> extended = {"Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)", "Desktop 3 (Ctrl-Alt-Z)",
                                             "Desktop 4 (Ctrl-4)", "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"};
  const struct Step { UINT command; std::vector<std::string> tips; } steps[] = {
      {ID_TRAY_CONTROLS, {"Plurana - Arrange"}},
      {ID_TRAY_CONTROLS, extended},
      {ID_CONTROL_MODE, {"Desktop 5 (Ctrl-5)", "Desktop 1 (Ctrl-1)", "Desktop 2 (Ctrl-2)"}},
      {ID_CONTROL_MODE, extended},
  };
  for (const Step& step : steps) {
    e2e::Ask(pl.Window(), WM_COMMAND, step.command, 0);
    HWND box = plt::FindTopWindow("Plurana - Hotkeys");
    EXPECT_EQ(box, nullptr) << "told again by command " << step.command << ": " << (box ? BoxText(box) : "");
    if (box) plt::ClickButton(box, "OK");
    EXPECT_TRUE(ShowsTips(step.tips)) << "command " << step.command;
  }

  // Another change to a taken hotkey is told, and names that one alone.
  told = setSwitchHotKey("Desktop 4", 'X');
  EXPECT_NE(told.find("Ctrl-Alt-X"), std::string::npos) << told;
  EXPECT_EQ(told.find("Ctrl-Alt-Z"), std::string::npos) << told;
}

TEST_F(Options, ANewPasswordIsConfirmedAndThenAskedOnEntering) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  {
    OptionsDialog options(pl);
    ASSERT_TRUE(options.Open());
    ASSERT_TRUE(options.OpenGroup("Virtual Desktops"));
    ASSERT_TRUE(options.OpenGroup("Desktop 2"));
    EXPECT_TRUE(options.Type("Desktop 2", "Password", "Sesame42"));
    options.Press(IDOK);
    HWND confirm = nullptr;
    ASSERT_TRUE(plt::WaitUntil([&] { return (confirm = plt::FindTopWindow("Confirm password")) != nullptr; }, 10000));
    SendMessageA(GetDlgItem(confirm, IDC_PASSWORD_EDIT), WM_SETTEXT, 0, LPARAM("Sesame42"));
    plt::ClickButton(confirm, "OK");
    ASSERT_TRUE(options.WaitClosed());
  }
  std::string stored;
  EXPECT_TRUE(plt::GetString("Settings\\Desktop2", "Password", &stored));
  EXPECT_EQ(stored, TransformPassword("Sesame42"));

  e2e::RequestSwitch(2);
  EXPECT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow("Plurana - Enter password for Desktop 2") != nullptr; }, 10000))
      << "entering desktop 2 asks its password";
  EXPECT_TRUE(plt::AnswerBox("Plurana - Enter password for Desktop 2", "Cancel"));
  EXPECT_EQ(e2e::CurrentDesktop(), 99u) << "no switch without the password";
}

TEST_F(Options, OpenedFromQuickConfigAndAtAProtectedDesktopAppliedWhileOpen) {
  plt::SetString("Settings\\Desktop2", "Password", TransformPassword("Sesame42"));
  plt::SetDword("Settings\\Warnings", "ShowDisabledWindowWarning", 0);
  // QuickConfig's "&Options..." opens the dialog; it is cancelled and QuickConfig closed.
  bool sawOptions = false, clicked = false;
  plt::Plurana pl("", true, [&] {
    if (HWND options = plt::FindTopWindow(kTitle)) {
      sawOptions = true;
      PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
    } else if (HWND quick = plt::FindTopWindow("Plurana - QuickConfig")) {
      if (!clicked) clicked = plt::ClickButton(quick, "&Options...");
      else if (sawOptions) plt::ClickButton(quick, "O&K");
    }
  });
  ASSERT_TRUE(pl.Started());
  EXPECT_TRUE(sawOptions);

  // "Configure Desktop 2" of the control menu: desktop 2 is protected and not the current one,
  // so the dialog opens at "General" and desktop 2's rows open after its password.
  OptionsDialog options(pl, ID_DESKTOP_CONFIGURE_FIRST + 1);
  ASSERT_TRUE(options.Open());
  EXPECT_TRUE(options.IsOpen("General"));
  EXPECT_TRUE(options.IsOpen("Virtual Desktops"));
  EXPECT_FALSE(options.IsOpen("Desktop 2"));
  PostMessageA(options.Group("Desktop 2"), BM_CLICK, 0, 0);
  HWND ask = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (ask = plt::FindTopWindow("Enter password")) != nullptr; }, 10000));
  SendMessageA(GetDlgItem(ask, IDC_PASSWORD_EDIT), WM_SETTEXT, 0, LPARAM("Sesame42"));
  plt::ClickButton(ask, "OK");
  ASSERT_TRUE(plt::WaitUntil([&] { return options.IsOpen("Desktop 2"); }, 10000));

  // &Apply applies and keeps the dialog open.
  EXPECT_TRUE(options.Type("Desktop 2", "Name", "Work"));
  options.Press(ID_OPTIONS_APPLY);
  EXPECT_TRUE(ShowsTips({"Desktop 1 (Ctrl-1)", "Work (Ctrl-2)", "Desktop 3 (Ctrl-3)", "Desktop 4 (Ctrl-4)",
                         "Desktop 5 (Ctrl-5)", "Arrange (Alt-A)"}));
  EXPECT_TRUE(options.Open());

  // "Reset all Warnings" deletes the Warnings key at once; Cancel afterwards undoes neither.
  options.Press(IDC_OPTIONS_RESET_WARNINGS);
  EXPECT_TRUE(plt::WaitUntil([] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PL_REG_WARNINGS, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    RegCloseKey(key);
    return false;
  }));
  options.Press(IDCANCEL);
  ASSERT_TRUE(options.WaitClosed());
  std::string title;
  EXPECT_TRUE(plt::GetString("Settings\\Desktop2", "Title", &title) && title == "Work");
  EXPECT_FALSE(plt::ValueExists("Settings\\Warnings", "ShowDisabledWindowWarning"));
}

}  // namespace
