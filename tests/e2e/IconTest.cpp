// Desktop icons per desktop, end to end: pl.exe with the fake shell's desktop list view, icons
// moved the way the shell moves them after a drag (LVM_SETITEMPOSITION inside the shell), icon
// commands sent the way the context-menu handler sends them (icon-name properties and external
// codes), and what the list view and the registry show afterwards. The fake shell owns its
// taskbar here, so that a restarted shell brings a new one.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "E2e.h"
#include "FakeShell.h"
#include "plWire.h"

namespace {

using plfx::FakeShellItem;
using plfx::ShellItem;

constexpr long kParked = 4096;
const char* const kLog = "c:\\plurana-icons.log";

bool Parked(const std::string& name) {
  ShellItem i = FakeShellItem(name);
  return i.name == name && i.x == kParked && i.y == kParked;
}

bool At(const std::string& name, long x, long y) { return FakeShellItem(name) == ShellItem{name, x, y}; }

bool Move(const std::string& name, long x, long y) {
  return plfx::Send(plfx::FakeShellProgman(), "pos \"" + name + "\" " + std::to_string(x) + " " + std::to_string(y)) == 1;
}

// The stored position of an icon of slot d (Settings\Desktop<d+1>\Icon Positions), as x,y.
bool Stored(int d, const std::string& name, LONG* x, LONG* y) {
  std::string path = std::string(PL_REG_SETTINGS) + "\\Desktop" + std::to_string(d + 1) + "\\Icon Positions";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  LONG xy[2] = {};
  DWORD size = sizeof(xy), type = 0;
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(xy), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof(xy)) return false;
  *x = xy[0];
  *y = xy[1];
  return true;
}

bool StoredAt(int d, const std::string& name, LONG x, LONG y) {
  LONG sx = 0, sy = 0;
  return Stored(d, name, &sx, &sy) && sx == x && sy == y;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The context-menu handler's hand-over: one property per icon name, the count, then the code.
void SendIconCode(HWND pl, UINT code, LPARAM arg, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    SetPropA(pl, names[i].c_str(), reinterpret_cast<HANDLE>(UINT_PTR(PL_ICON_NAME_PROP_BASE + i)));
  SetPropA(pl, PL_PROP_PLC_NUMBER_OF_ICONS, reinterpret_cast<HANDLE>(UINT_PTR(names.size())));
  PostMessageA(pl, PL_WM_EXTERNAL, code, arg);
}

class DesktopIcons : public e2e::Session {
 protected:
  DesktopIcons() : Session(kLog) {}
  void SetUp() override {
    Session::SetUp();
    EnableLog(3);
    StartShell("A@100:100,B@200:100,C@300:100,G@400:100");
  }
  void TearDown() override { shell_.Kill(); }

  // Replaces whatever desktop shell runs by one of this test's with its own taskbar.
  void StartShell(const std::string& items, const std::string& more = "") {
    ASSERT_TRUE(e2e::ReplaceShell(shell_, "--own-tray --items \"" + items + "\" " + more));
  }

  plt::Process shell_;
};

TEST_F(DesktopIcons, EachDesktopShowsItsOwnIconsAtItsOwnPlaces) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  EXPECT_TRUE(StoredAt(10, "A", 100, 100)) << "the layout found at start is kept in slot 11";
  SendIconCode(pl.Window(), EXT_COPY_ICON, PL_GLOBAL_DESKTOP, {"G"});
  ASSERT_TRUE(plt::WaitUntil([] { return StoredAt(PL_GLOBAL_DESKTOP, "G", 400, 100); })) << "G is a global icon";
  SendIconCode(pl.Window(), EXT_COPY_ICON, 1, {"B", "C"});
  ASSERT_TRUE(plt::WaitUntil([] { return StoredAt(1, "B", 200, 100) && StoredAt(1, "C", 300, 100); }));

  // The user moves icons on desktop 1.
  ASSERT_TRUE(Move("A", 150, 300));
  ASSERT_TRUE(Move("B", 160, 310));

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Parked("A")) << "desktop 1's own icon is out of sight on desktop 2";
  EXPECT_TRUE(At("B", 200, 100)) << "the copy on desktop 2 keeps the place it was copied with";
  EXPECT_TRUE(At("C", 300, 100));
  EXPECT_TRUE(At("G", 400, 100)) << "the global icon is on every desktop";

  // On desktop 2: C moved, B removed from this desktop only.
  ASSERT_TRUE(Move("C", 500, 500));
  SendIconCode(pl.Window(), EXT_REMOVE_ICON, 0, {"B"});
  ASSERT_TRUE(plt::WaitUntil([] { return Parked("B"); }));

  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(At("A", 150, 300)) << "desktop 1's places come back";
  EXPECT_TRUE(At("B", 160, 310)) << "removed from desktop 2 only: still on desktop 1";
  EXPECT_TRUE(At("C", 300, 100));
  EXPECT_TRUE(At("G", 400, 100));
  EXPECT_TRUE(StoredAt(1, "C", 500, 500)) << "desktop 2's places are in its key after the switch";
  EXPECT_TRUE(StoredAt(1, "B", kParked, kParked)) << "B stays removed from desktop 2";
  EXPECT_FALSE(StoredAt(1, "A", 150, 300));
  DWORD valid = 0;
  EXPECT_TRUE(plt::GetDword("Settings\\Desktop2", "IconPositionsValid", &valid) && valid == 1);

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(Parked("A"));
  EXPECT_TRUE(Parked("B")) << "removed from desktop 2 across switches";
  EXPECT_TRUE(At("C", 500, 500));
  EXPECT_TRUE(At("G", 400, 100));

  // Shutdown on desktop 2: its places are kept, and the layout found at start comes back.
  ASSERT_TRUE(Move("C", 520, 520));
  ASSERT_TRUE(pl.Close());
  EXPECT_TRUE(StoredAt(1, "C", 520, 520));
  EXPECT_TRUE(StoredAt(0, "A", 150, 300));
  for (const ShellItem& i : plfx::FakeShellItems()) EXPECT_LT(i.x, 1000) << i << " is back in sight";
}

TEST_F(DesktopIcons, IconCommandsMoveRestoreAndSaveTheCurrentDesktop) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // Code 21: C moves from desktop 1 to desktop 3.
  SendIconCode(pl.Window(), EXT_MOVE_ICON, 2, {"C"});
  ASSERT_TRUE(plt::WaitUntil([] { return Parked("C"); })) << "moved away from the current desktop";
  EXPECT_TRUE(StoredAt(2, "C", 300, 100));
  EXPECT_TRUE(StoredAt(0, "C", kParked, kParked));

  // Code 25: 1 saves the current desktop's layout, 0 puts it back on the screen.
  ASSERT_TRUE(Move("A", 111, 222));
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ICON_POSITIONS, 1);
  ASSERT_TRUE(plt::WaitUntil([] { return StoredAt(0, "A", 111, 222); }));
  ASSERT_TRUE(Move("A", 600, 600));
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ICON_POSITIONS, 0);
  EXPECT_TRUE(plt::WaitUntil([] { return At("A", 111, 222); }));

  // Code 23: A's place on desktop 1 becomes its place on every desktop that has it.
  SendIconCode(pl.Window(), EXT_COPY_ICON, 2, {"A"});
  ASSERT_TRUE(plt::WaitUntil([] { return StoredAt(2, "A", 111, 222); }));
  ASSERT_TRUE(Move("A", 333, 333));
  SendIconCode(pl.Window(), EXT_POSITION_ICON, 0, {"Nowhere", "A"});
  EXPECT_TRUE(plt::WaitUntil([] { return StoredAt(2, "A", 333, 333); }));

  // Code 24 on an icon that no other desktop has: nothing changes. A later save settles it.
  SendIconCode(pl.Window(), EXT_REMOVE_ICON, 0, {"B"});
  ASSERT_TRUE(Move("G", 444, 444));
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ICON_POSITIONS, 1);
  ASSERT_TRUE(plt::WaitUntil([] { return StoredAt(0, "G", 444, 444); }));
  EXPECT_TRUE(At("B", 200, 100));
  // The save that follows the removal and this one may end in either order.
  EXPECT_TRUE(plt::WaitUntil([] { return StoredAt(0, "B", 200, 100); }, 5000));

  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(At("C", 300, 100)) << "C is on desktop 3";
  EXPECT_TRUE(At("A", 333, 333)) << "A has its place of desktop 1 here too";
  EXPECT_TRUE(Parked("B"));
}

TEST_F(DesktopIcons, HostileListsAndItemsAddedDuringASwitch) {
  // Hundreds of items with names of 260 characters, and two items of the same name.
  const char* file = "c:\\icons-hostile.txt";
  std::string items = "Twin@50:50\nTwin@60:60\n";
  for (int i = 0; i < 300; ++i) {
    char prefix[8];
    snprintf(prefix, sizeof(prefix), "%03d", i);
    items += std::string(prefix) + std::string(257, 'x') + "@" + std::to_string(10 + i % 40 * 25) + ":" +
             std::to_string(10 + i / 40 * 60) + "\n";
  }
  HANDLE f = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, items.data(), DWORD(items.size()), &written, nullptr);
  CloseHandle(f);
  StartShell("", std::string("--items-file ") + file);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  const std::string first = "000" + std::string(257, 'x');

  ASSERT_TRUE(e2e::SwitchTo(2, 60000)) << "the switch ends whatever the list holds";
  EXPECT_TRUE(Parked(first));
  EXPECT_TRUE(Parked("Twin"));
  bool added = false;
  e2e::RequestSwitch(1);
  ASSERT_TRUE(e2e::WaitCurrent(1, 60000, [&] {
    if (!added) added = plfx::Send(plfx::FakeShellProgman(), "add Late 700 700") != 0;
  }));
  EXPECT_TRUE(At(first, 10, 10)) << FakeShellItem(first);
  EXPECT_TRUE(At("Twin", 50, 50)) << "the first item of a name carries the name's place: " << FakeShellItem("Twin");
  ASSERT_TRUE(e2e::SwitchTo(2, 60000));
  bool lateOn2 = !Parked("Late");
  ASSERT_TRUE(e2e::SwitchTo(1, 60000));
  bool lateOn1 = !Parked("Late");
  EXPECT_TRUE(lateOn1 || lateOn2) << "an item that came during a switch belongs to a desktop";
  EXPECT_TRUE(pl.Proc().Running());
  EXPECT_TRUE(shell_.Running());
}

TEST_F(DesktopIcons, RestartedShellGetsTrayIconsAndLayoutBack) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND w = app.Create("window name=w title=OnDesktop1");
  ASSERT_TRUE(w);
  ASSERT_TRUE(Move("A", 150, 300));
  auto trayIcons = [&] {
    std::string text;
    plfx::Send(plfx::FakeShellProgman(), "tray", &text);
    return Occurrences(text, std::to_string(UINT_PTR(pl.Window())) + "\t");
  };
  const int icons = trayIcons();
  ASSERT_GT(icons, 0) << "the tray icons are on the shell's taskbar";

  ASSERT_TRUE(e2e::SwitchTo(2));
  ASSERT_TRUE(Parked("A"));
  shell_.Kill();
  StartShell("A@10:10,B@20:20,C@30:30,G@40:40");
  EXPECT_TRUE(plt::WaitUntil([&] { return trayIcons() == icons; }, 20000)) << "the tray icons come back";
  EXPECT_TRUE(plt::WaitUntil([] { return Parked("A"); }, 20000)) << "the new shell shows desktop 2's layout";
  HWND tray = FindWindowA(PLFS_TRAY_CLASS, nullptr);
  EXPECT_TRUE(plt::WaitUntil([&] { return (e2e::MapOf(tray) >> PL_GLOBAL_DESKTOP) & 1; }))
      << "the new taskbar is global";

  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(e2e::Visible(w)) << "desktop 1's window came back";
  EXPECT_TRUE(At("A", 150, 300)) << "desktop 1's places survived the shell";
  EXPECT_TRUE(e2e::Visible(tray));
}

// The floating toolbar's frame of the running pl.exe (class "CPLDeskBar"), shown or not.
HWND ToolBarFrame(DWORD pid) {
  for (HWND w = FindWindowExA(nullptr, nullptr, "CPLDeskBar", nullptr); w;
       w = FindWindowExA(nullptr, w, "CPLDeskBar", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) return w;
  }
  return nullptr;
}

bool InsideScreen(HWND w) {
  RECT r{};
  return GetWindowRect(w, &r) && r.left >= 0 && r.top >= 0 && r.right <= GetSystemMetrics(SM_CXSCREEN) &&
         r.bottom <= GetSystemMetrics(SM_CYSCREEN);
}

TEST_F(DesktopIcons, BurstOfDisplayChangesGivesOneReload) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(StoredAt(0, "A", 100, 100)) << "found at start on desktop 1";
  ASSERT_TRUE(Move("A", 640, 640));  // out of place until the layout is reloaded
  // A display change also brings the floating toolbar back inside the screen.
  HWND bar = ToolBarFrame(pl.Proc().Pid());
  ASSERT_NE(bar, nullptr);
  SetWindowPos(bar, nullptr, 3000, 3000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(plt::WaitUntil([bar] { return !InsideScreen(bar); }, 5000));
  for (int i = 0; i < 3; ++i) {
    PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_DISPLAY_CHANGE, 0);
    plt::Pump(100);
  }
  EXPECT_TRUE(plt::WaitUntil([] { return At("A", 100, 100); }, 10000)) << "the layout is reloaded: " << FakeShellItem("A");
  EXPECT_TRUE(plt::WaitUntil([bar] { return InsideScreen(bar); }, 10000)) << "the toolbar is back on screen";
  // A round trip through the program: the probe's reload is logged after anything due before it.
  PostMessageA(pl.Window(), PL_WM_EXTERNAL, EXT_ICON_POSITIONS, 0);
  ASSERT_TRUE(plt::WaitUntil([] {
    return Occurrences(plt::ReadFileText(kLog), "CPLMain::LoadDesktopIcons: (Buffer contains") >= 3;
  }, 10000));
  std::string log = plt::ReadFileText(kLog);
  EXPECT_EQ(Occurrences(log, "OnTimer: Executing Display Change"), 1);
  EXPECT_EQ(Occurrences(log, "CPLMain::LoadDesktopIcons: (Buffer contains"), 3) << "start, one reload, the probe";
}

}  // namespace
