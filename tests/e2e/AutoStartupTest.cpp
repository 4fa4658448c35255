// AutoStartup end to end: shortcuts in the AutoStartup folders of the start menu are started when
// pl.exe starts, their windows land on the folder's desktop, and the monitor dialog shows each
// program's state (read from its list view through memory in pl.exe), with the warnings the user
// can silence. Holding Shift (X input through xdotool) skips it all; the start-menu folder is
// created on a fresh start and asked for when it has gone.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "E2e.h"
#include "RemoteBuffer.h"
#include "ShellLinks.h"
#include "TestSupport.h"

namespace {

using e2e::MapOf;
using e2e::Visible;

std::string Programs(int csidl = CSIDL_PROGRAMS) {
  char path[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE);
  return path;
}

std::string StartMenuRoot() {
  char path[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, path, CSIDL_STARTMENU, TRUE);
  return path;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
  return s;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Ends the process that owns w (a program pl.exe started for the test).
void EndProcessOf(HWND w) {
  DWORD pid = 0;
  if (!w || !GetWindowThreadProcessId(w, &pid)) return;
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
}

// A testapp command line for a shortcut: the program ends itself after a minute at the latest,
// so that nothing outlives a failed test.
std::string AppArguments(const std::string& commands) { return commands + " \"exit after=60000\""; }

// A start-menu folder of the test's own, "<Programs>\Plurana", made known to pl.exe through
// StartMenuFolder (the all-users one: the same path in the all-users Programs folder);
// shortcuts put into its AutoStartup tree, and the programs they started, go with the object.
class AutoStartupFolder {
 public:
  explicit AutoStartupFolder(int programs = CSIDL_PROGRAMS)
      : root_(Programs(programs) + "\\Plurana"), base_(root_ + "\\AutoStartup") {
    plt::RemoveTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
    CreateDirectoryA(base_.c_str(), nullptr);
    for (const char* sub : {"Desktop 1", "Desktop 2", "Desktop 3", "Global", "Hidden"})
      CreateDirectoryA((base_ + "\\" + sub).c_str(), nullptr);
    if (programs == CSIDL_PROGRAMS) plt::SetString("Settings", "StartMenuFolder", root_);
    CoInitialize(nullptr);
  }
  ~AutoStartupFolder() {
    for (const std::string& title : titles_) {
      HWND w = plt::FindTopWindow(title.c_str(), 0, false);
      if (w) EndProcessOf(w);
    }
    plt::RemoveTree(root_);
    CoUninitialize();
  }
  const std::string& Base() const { return base_; }

  // A shortcut "<folder>\<name>.lnk" to testapp.exe that opens a window titled `title` (after
  // `before`, further testapp commands).
  void AddApp(const std::string& folder, const std::string& name, const std::string& title,
              const std::string& before = "") {
    std::string commands = before.empty() ? "" : before + " ";
    commands += "\"window title=" + title + "\"";
    AddShortcut(folder, name, plt::BinPath("testapp.exe"), AppArguments(commands));
    titles_.push_back(title);
  }
  void AddShortcut(const std::string& folder, const std::string& name, const std::string& target,
                   const std::string& arguments) {
    ASSERT_TRUE(CreateShortcut(Path(folder, name), target, arguments, "", 0, name));
  }
  // A .lnk file that is no shell link.
  void AddBroken(const std::string& folder, const std::string& name) {
    HANDLE file = CreateFileA(Path(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const char junk[] = "this is not a shell link";
    WriteFile(file, junk, sizeof(junk), &written, nullptr);
    CloseHandle(file);
  }
  // A window that one of the programs shows, once it is there.
  void Track(const std::string& title) { titles_.push_back(title); }

 private:
  std::string Path(const std::string& folder, const std::string& name) const {
    return base_ + "\\" + folder + "\\" + name + ".lnk";
  }
  std::string root_;
  std::string base_;
  std::vector<std::string> titles_;
};

struct MonitorSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK MatchMonitor(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<MonitorSearch*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  char title[128] = {};
  GetWindowTextA(w, title, sizeof(title));
  if (owner == s->pid && strncmp(title, "Plurana AutoStartup", 19) == 0 && GetDlgItem(w, 1165)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// The monitor dialog of process pid (any caption that starts "Plurana AutoStartup"), or null.
HWND FindMonitor(DWORD pid) {
  MonitorSearch search{pid, nullptr};
  EnumWindows(MatchMonitor, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Caption(HWND w) {
  char title[256] = {};
  GetWindowTextA(w, title, sizeof(title));
  return title;
}

struct Row {
  std::string application, desktop, windows, status;
};

// The rows of the monitor's list, read through a buffer in pl.exe.
std::vector<Row> ReadRows(HWND monitor) {
  std::vector<Row> rows;
  HWND list = GetDlgItem(monitor, 1165);
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  e2e::RemoteBuffer remote(pid, 2048);
  if (!list || !remote.Valid()) return rows;
  constexpr size_t kText = 512;
  const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::string cells[4];
    for (int column = 0; column < 4; ++column) {
      LVITEMA item{};
      item.iSubItem = column;
      item.pszText = remote.At(kText);
      item.cchTextMax = 1024;
      remote.Write(0, &item, sizeof(item));
      char text[1024] = {};
      if (SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(remote.At(0))) > 0) remote.Read(kText, text, 1023);
      cells[column] = text;
    }
    rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

// The status of the row whose application text contains `what` ("" while there is none).
std::string StatusOf(HWND monitor, const std::string& what) {
  for (const Row& row : ReadRows(monitor))
    if (row.application.find(what) != std::string::npos) return row.status;
  return "";
}

// Double-clicks row `index` of the monitor's list with the mouse.
bool DoubleClickRow(HWND monitor, int index) {
  HWND list = GetDlgItem(monitor, 1165);
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  e2e::RemoteBuffer remote(pid, sizeof(RECT));
  RECT r{};
  r.left = LVIR_LABEL;
  if (!remote.Valid() || !remote.Write(0, &r, sizeof(r)) ||
      !SendMessageA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(remote.At(0))) || !remote.Read(0, &r, sizeof(r)))
    return false;
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  SetCursorPos(p.x, p.y);
  // A first click activates the dialog; then two clicks, well inside the double-click time.
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  if (SendInput(2, click, sizeof(INPUT)) != 2) return false;
  plt::WaitUntil([&] { return GetForegroundWindow() == monitor; }, 3000);
  plt::Pump(UINT(GetDoubleClickTime()) + 100);
  if (SendInput(2, click, sizeof(INPUT)) != 2) return false;
  plt::Pump(50);
  return SendInput(2, click, sizeof(INPUT)) == 2;
}

int RowIndex(HWND monitor, const std::string& what) {
  std::vector<Row> rows = ReadRows(monitor);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].application.find(what) != std::string::npos) return int(i);
  return -1;
}

const char* const kLog = "c:\\plurana-autostartup.log";
// Logged (level 4) when the last slot has closed and the scans for started programs' windows stop.
const char* const kScansEnd = "CPLMain::OnTimer: No AutoStartup slot open, scans end";

class AutoStartup : public e2e::Session {
 protected:
  AutoStartup() : Session(kLog) {}
  void SetUp() override {
    Session::SetUp();
    plt::SetDword("Settings", "AutoStartupProcessTimeout", 2);
  }
};

TEST_F(AutoStartup, WindowsLandOnTheirFoldersDesktop) {
  AutoStartupFolder folder;
  folder.AddApp("Desktop 2", "second", "AsOnSecond");
  folder.AddApp("Global", "everywhere", "AsEverywhere");
  folder.AddApp("Hidden", "hidden", "AsHidden");
  folder.AddApp("Desktop 1", "first", "AsOnFirst");
  // A document: its program (Wine's notepad) is started with it.
  const std::string document = folder.Base() + "\\AsNote.ini";
  HANDLE file = CreateFileA(document.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  folder.AddShortcut("Desktop 3", "note", document, "");
  folder.Track("AsNote.ini - Notepad");
  // The same folder of all users comes after the user's own.
  AutoStartupFolder shared(CSIDL_COMMON_PROGRAMS);
  shared.AddApp("Desktop 2", "shared", "AsShared");
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());

  struct Expected {
    const char* title;
    DWORD map;
    bool visible;
  };
  const Expected expected[] = {
      {"AsOnSecond", 1u << 1, false},
      {"AsEverywhere", 1u << PL_GLOBAL_DESKTOP, true},
      {"AsHidden", 1u << PL_STARTUP_SLOT, false},
      {"AsOnFirst", 0, true},  // the current desktop: left as it is
      {"AsNote.ini - Notepad", 1u << 2, false},
      {"AsShared", 1u << 1, false},
  };
  HWND monitor = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (monitor = FindMonitor(pl.Proc().Pid())) != nullptr; }, 5000));
  for (const Expected& e : expected) {
    HWND w = nullptr;
    EXPECT_TRUE(plt::WaitUntil([&] {
      w = plt::FindTopWindow(e.title, 0, false);
      return w && MapOf(w) == e.map && Visible(w) == e.visible;
    }, 15000)) << e.title << " map " << (w ? MapOf(w) : 0) << " visible " << (w && Visible(w));
  }
  // Every row completes: one window found each, and the monitor says so in its caption.
  EXPECT_TRUE(plt::WaitUntil([&] { return Caption(monitor) == "Plurana AutoStartup - Complete"; }, 15000))
      << Caption(monitor);
  std::vector<Row> rows = ReadRows(monitor);
  ASSERT_EQ(rows.size(), 6u);
  const char* desktops[] = {"1", "2", "3", "Global", "Hidden", "2"};  // folders in start order
  for (size_t i = 0; i < rows.size(); ++i) {
    const char* program = i == 2 ? "notepad.exe \"" : "testapp.exe \"";
    EXPECT_NE(Lower(rows[i].application).find(program), std::string::npos) << rows[i].application;
    EXPECT_EQ(rows[i].desktop, desktops[i]);
    EXPECT_EQ(rows[i].windows, "1");
    EXPECT_EQ(rows[i].status, "Completed");
  }
  EXPECT_NE(rows[5].application.find("AsShared"), std::string::npos) << rows[5].application;
  // ...and hides 5 seconds later.
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(monitor); }, 15000));

  // Desktop 2's window shows on desktop 2; the global one stays; the hidden one stays hidden.
  ASSERT_TRUE(e2e::SwitchTo(2));
  HWND second = plt::FindTopWindow("AsOnSecond", 0, false);
  EXPECT_TRUE(plt::WaitUntil([&] { return Visible(second); }, 10000));
  EXPECT_TRUE(Visible(plt::FindTopWindow("AsEverywhere", 0, false)));
  EXPECT_FALSE(Visible(plt::FindTopWindow("AsHidden", 0, false)));
  EXPECT_FALSE(Visible(plt::FindTopWindow("AsOnFirst", 0, false)));
  ASSERT_TRUE(e2e::SwitchTo(1));
}

// Waits for a warning box of pl.exe with this caption; null on time-out.
HWND WaitBox(DWORD pid, const char* caption, DWORD timeoutMs = 20000) {
  HWND box = nullptr;
  plt::WaitUntil([&] { return (box = plt::FindTopWindow(caption, pid)) != nullptr; }, timeoutMs);
  return box;
}

TEST_F(AutoStartup, FailuresEndInTheMonitorWithTheirWarning) {
  AutoStartupFolder folder;
  folder.AddShortcut("Desktop 2", "missing", "c:\\nowhere\\missing.exe", "");
  folder.AddBroken("Desktop 2", "broken");
  folder.AddShortcut("Desktop 2", "exits", plt::BinPath("testapp.exe"), "exit");
  // Its window comes long after the time-out (2 x 2 s) and stays where it is.
  folder.AddApp("Desktop 2", "late", "AsLate", "\"hang 7000\"");
  // Programs that cannot be started are not warned about (silenced earlier); the others are.
  plt::SetDword("Settings\\Warnings", "EnableAutoAppExecWarnings", 0);
  auto pl = StartLogged();
  ASSERT_TRUE(pl->Started());  // none of it held up the start
  const DWORD pid = pl->Proc().Pid();
  HWND monitor = FindMonitor(pid);
  ASSERT_NE(monitor, nullptr);

  struct Case {
    const char* application;
    const char* status;
  };
  const Case cases[] = {
      {"missing.exe", "Couldn't Execute"},
      {"broken.lnk", "Bad Shortcut"},
      {"testapp.exe exit", "DIED"},
      {"hang 7000", "FAILED"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(plt::WaitUntil([&] { return StatusOf(monitor, c.application) == c.status; }, 20000))
        << c.application << ": " << StatusOf(monitor, c.application);
  EXPECT_TRUE(IsWindowVisible(monitor));
  EXPECT_TRUE(plt::WaitUntil([&] { return Caption(monitor) == "Plurana AutoStartup - Complete (Failures)"; }, 5000))
      << Caption(monitor);

  // The bad shortcut's warning, silenced for good from its check box...
  HWND box = WaitBox(pid, "Plurana AutoStartup - Bad Shortcut");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(plt::ClickButton(box, "Do not show this message again"));
  ASSERT_TRUE(plt::ClickButton(box, "OK"));
  EXPECT_TRUE(plt::WaitUntil([] {
    DWORD on = 1;
    return plt::GetDword("Settings\\Warnings", "EnableShortcutWarnings", &on) && on == 0;
  }));
  // ...and one warning for the programs that showed no window (the first of them, either kind).
  HWND noWindows = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] {
    noWindows = plt::FindTopWindow("Plurana AutoStartup - Application Died", pid);
    if (!noWindows) noWindows = plt::FindTopWindow("Plurana AutoStartup - Failure", pid);
    return noWindows != nullptr;
  }, 20000));
  ASSERT_TRUE(plt::ClickButton(noWindows, "OK"));
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindow(noWindows) && IsWindowEnabled(monitor); }));
  // Every warning was queued before the last failure: once pl.exe has handled everything posted
  // to it (the monitor shares its thread) no other box is up, and none for the silenced kind came.
  // A box that came would still be there: the marker is handled in its modal loop.
  ASSERT_TRUE(Settle(pl->Window()));
  for (const char* caption : {"Plurana AutoStartup - Execution failure", "Plurana AutoStartup - Application Died",
                              "Plurana AutoStartup - Failure", "Plurana AutoStartup - Bad Shortcut"})
    EXPECT_EQ(plt::FindTopWindow(caption, pid, false), nullptr) << caption;

  // The late window, once it shows, is not moved: its program's slot timed out, so the scans
  // that move windows have ended (they end once no slot is open).
  HWND late = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return Visible(late = plt::FindTopWindow("AsLate", 0, false)); }, 15000));
  EXPECT_TRUE(plt::WaitUntil([&] { return LogHas(kScansEnd); }, 5000)) << "a slot is still open";
  ASSERT_TRUE(Settle(pl->Window()));
  EXPECT_TRUE(Visible(late));
  EXPECT_EQ(MapOf(late), 0u);

  // A double-click explains a row, without the warning's check box.
  const int died = RowIndex(monitor, "testapp.exe exit");
  ASSERT_GE(died, 0);
  // (After the late window came: a window that opens takes the activation and may split the clicks.)
  HWND explanation = nullptr;
  for (int attempt = 0; attempt < 3 && !explanation; ++attempt) {
    ASSERT_TRUE(DoubleClickRow(monitor, died));
    explanation = WaitBox(pid, "Plurana AutoStartup - Application Died", 3000);
  }
  ASSERT_NE(explanation, nullptr);
  EXPECT_FALSE(plt::ClickButton(explanation, "Do not show this message again"));
  ASSERT_TRUE(plt::ClickButton(explanation, "OK"));
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindow(explanation); }));

  // The saved settings keep the silenced warnings.
  ASSERT_TRUE(pl->Close());
  DWORD shortcutWarnings = 1, execWarnings = 1, noWindowWarnings = 0;
  plt::GetDword("Settings\\Warnings", "EnableShortcutWarnings", &shortcutWarnings);
  plt::GetDword("Settings\\Warnings", "EnableAutoAppExecWarnings", &execWarnings);
  plt::GetDword("Settings\\Warnings", "EnableAutoAppNoWindowsWarnings", &noWindowWarnings);
  EXPECT_EQ(shortcutWarnings, 0u);
  EXPECT_EQ(execWarnings, 0u);
  EXPECT_EQ(noWindowWarnings, 1u);
}

TEST_F(AutoStartup, MonitorShowsAsTheUserChose) {
  AutoStartupFolder folder;
  plt::SetDword("Settings\\Warnings", "EnableAutoAppNoWindowsWarnings", 0);
  // Ticked in an earlier run: a run without failures never shows it.
  plt::SetDword("Settings", "EnableAutoStartupMonitor", 0);
  folder.AddApp("Desktop 2", "quick", "AsQuick");
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    HWND monitor = FindMonitor(pl.Proc().Pid());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(monitor, 1090, BM_GETCHECK, 0, 0), BST_CHECKED);
    bool shown = false;
    EXPECT_TRUE(plt::WaitUntil([&] {
      shown |= IsWindowVisible(monitor) != FALSE;
      return Caption(monitor) == "Plurana AutoStartup - Complete";
    }, 15000));
    EXPECT_FALSE(shown);
    // Untick it and close: the monitor shows again from the next run on.
    SendDlgItemMessageA(monitor, 1090, BM_SETCHECK, BST_UNCHECKED, 0);
    ASSERT_TRUE(plt::ClickButton(monitor, "&Close"));
    ASSERT_GE(e2e::Ask(pl.Window(), WM_NULL, 0, 0), 0);
  }
  DWORD enabled = 0;
  ASSERT_TRUE(plt::GetDword("Settings", "EnableAutoStartupMonitor", &enabled));
  EXPECT_EQ(enabled, 1u);

  // Closed while a program is still scanning: its failure does not bring the monitor back.
  folder.AddApp("Desktop 2", "late", "AsLateToo", "\"hang 7000\"");
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND monitor = FindMonitor(pl.Proc().Pid());
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(IsWindowVisible(monitor));
  ASSERT_TRUE(plt::ClickButton(monitor, "&Close"));
  ASSERT_TRUE(plt::WaitUntil([&] { return StatusOf(monitor, "hang 7000") == "FAILED"; }, 20000));
  ASSERT_GE(e2e::Ask(pl.Window(), WM_NULL, 0, 0), 0);
  EXPECT_FALSE(IsWindowVisible(monitor));
}

// Runs xdotool, an X client of the display Wine draws on, to its end (Wine starts programs of
// the host through start.exe /unix).
bool RunX(const std::string& arguments) {
  std::string output;
  int rc = plt::RunAndCapture("start.exe /wait /unix /usr/bin/xdotool " + arguments, &output, 10000);
  if (rc != 0) printf("xdotool %s: %d %s\n", arguments.c_str(), rc, output.c_str());
  return rc == 0;
}

// Shift held down at the X server for the object's life.
class ShiftDown {
 public:
  ShiftDown() { ok_ = RunX("keydown shift"); }
  ~ShiftDown() { RunX("keyup shift"); }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST_F(AutoStartup, ShiftHeldAtStartSkipsIt) {
  AutoStartupFolder folder;
  folder.AddApp("Desktop 2", "skipped", "AsSkipped");
  {
    ShiftDown shift;
    ASSERT_TRUE(shift.ok());
    ASSERT_TRUE(plt::WaitUntil([] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }, 5000));
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    // The pass would have started the program and made the monitor before the start was over.
    EXPECT_EQ(FindMonitor(pl.Proc().Pid()), nullptr);
    ASSERT_GE(e2e::Ask(pl.Window(), WM_NULL, 0, 0), 0);
    EXPECT_EQ(plt::FindTopWindow("AsSkipped", 0, false), nullptr);
  }
  // Without Shift the same start runs it.
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  EXPECT_NE(FindMonitor(pl.Proc().Pid()), nullptr);
  EXPECT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow("AsSkipped", 0, false) != nullptr; }, 10000));
}

// What a shortcut of the start menu points to.
struct LinkTarget {
  std::string path, arguments;
};

bool ReadLink(const std::string& file, LinkTarget& out) {
  out = LinkTarget{};
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* persist = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
  wchar_t wide[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
  char path[MAX_PATH] = {}, arguments[MAX_PATH] = {};
  WIN32_FIND_DATAA found{};
  ok = ok && SUCCEEDED(persist->Load(wide, STGM_READ)) &&
       SUCCEEDED(link->GetPath(path, MAX_PATH, &found, SLGP_UNCPRIORITY)) &&
       SUCCEEDED(link->GetArguments(arguments, MAX_PATH));
  if (persist) persist->Release();
  link->Release();
  out = {path, arguments};
  return ok;
}

TEST_F(AutoStartup, FreshStartCreatesTheStartMenuFolder) {
  const std::string p = Programs() + "\\Plurana";
  plt::RemoveTree(p);
  CoInitialize(nullptr);
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
  }
  std::string folder, relative;
  ASSERT_TRUE(plt::GetString("Settings", "StartMenuFolder", &folder));
  EXPECT_EQ(Lower(folder), Lower(p));
  ASSERT_TRUE(plt::GetString("Settings", "StartMenuFolderRelative", &relative));
  EXPECT_EQ(relative, "Plurana");

  const std::string bin = Lower(plt::BinDir());
  struct Entry {
    std::string file, target, arguments;
  };
  std::vector<Entry> shortcuts = {
      {"Start Plurana.lnk", bin + "\\pl.exe", ""},
      {"Help.lnk", bin + "\\plurana.chm", ""},
      {"License.lnk", bin + "\\license.txt", ""},
      {"Readme.lnk", bin + "\\readme.txt", ""},
      {"Browse AutoStartup Folder.lnk", Lower(p) + "\\autostartup", ""},
      {"AutoStartup\\Configuring AutoStartup.lnk", bin + "\\configuring autostartup.txt", ""},
  };
  for (int n = 1; n <= 5; ++n)
    shortcuts.push_back({"Switch to\\Desktop " + std::to_string(n) + ".lnk", bin + "\\pl.exe", std::to_string(n)});
  for (const Entry& e : shortcuts) {
    LinkTarget link;
    EXPECT_TRUE(ReadLink(p + "\\" + e.file, link)) << e.file;
    EXPECT_EQ(Lower(link.path), e.target) << e.file;
    EXPECT_EQ(link.arguments, e.arguments) << e.file;
  }
  for (const char* sub : {"Desktop 1", "Desktop 2", "Desktop 3", "Desktop 4", "Desktop 5", "Global", "Hidden"})
    EXPECT_TRUE(Exists(p + "\\AutoStartup\\" + sub)) << sub;

  // Made once: a second start leaves a removed entry removed.
  DeleteFileA((p + "\\Readme.lnk").c_str());
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
  }
  EXPECT_FALSE(Exists(p + "\\Readme.lnk"));
  plt::RemoveTree(p);
  CoUninitialize();
}

// The folder browser of pl.exe: selects the child of the root named `name` and presses OK.
bool ChooseInBrowser(HWND browser, const std::string& name) {
  HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(browser, &pid);
  e2e::RemoteBuffer remote(pid, 1024);
  if (!tree || !remote.Valid()) return false;
  HTREEITEM root = TreeView_GetRoot(tree);
  TreeView_Expand(tree, root, TVE_EXPAND);
  for (HTREEITEM item = TreeView_GetChild(tree, root); item; item = TreeView_GetNextSibling(tree, item)) {
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = remote.At(512);
    tv.cchTextMax = 256;
    remote.Write(0, &tv, sizeof(tv));
    char text[256] = {};
    if (SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(remote.At(0)))) remote.Read(512, text, 255);
    if (name == text) {
      TreeView_SelectItem(tree, item);
      return plt::ClickButton(browser, "OK");
    }
  }
  return false;
}

TEST_F(AutoStartup, GoneStartMenuFolderIsAskedForAndRemembered) {
  const std::string chosen = StartMenuRoot() + "\\Chosen Plurana";
  plt::RemoveTree(chosen);
  ASSERT_TRUE(CreateDirectoryA(chosen.c_str(), nullptr));
  plt::SetString("Settings", "StartMenuFolder", StartMenuRoot() + "\\Gone");
  bool asked = false, chose = false;
  {
    plt::Plurana pl("", false, [&] {
      if (!asked) asked = plt::AnswerBox("Plurana - Start Menu Folder", "&Yes", 0);
      HWND browser = nullptr;
      if (asked && !chose && (browser = plt::FindTopWindow("Browse for Folder")) != nullptr)
        chose = ChooseInBrowser(browser, "Chosen Plurana");
    });
    ASSERT_TRUE(pl.Started());
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(chose);
  std::string folder;
  ASSERT_TRUE(plt::GetString("Settings", "StartMenuFolder", &folder));
  EXPECT_EQ(Lower(folder), Lower(chosen));

  // Found from then on: the next start asks nothing.
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    EXPECT_EQ(plt::FindTopWindow("Plurana - Start Menu Folder", pl.Proc().Pid()), nullptr);
  }
  plt::RemoveTree(chosen);
}

TEST_F(AutoStartup, UnusableFolderValueAsksAndCanBeSilenced) {
  // A folder that has gone, a value of the wrong type, an empty one.
  const std::function<void()> values[] = {
      [] { plt::SetString("Settings", "StartMenuFolder", StartMenuRoot() + "\\Gone"); },
      [] { plt::SetDword("Settings", "StartMenuFolder", 5); },
      [] { plt::SetString("Settings", "StartMenuFolder", ""); },
  };
  for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    plt::ResetStoredState();
    values[i]();
    bool answered = false;
    {
      plt::Plurana pl("", false, [&] {
        HWND box = answered ? nullptr : plt::FindTopWindow("Plurana - Start Menu Folder");
        if (box && plt::ClickButton(box, "Do not show this message again")) answered = plt::ClickButton(box, "&No");
      });
      ASSERT_TRUE(pl.Started()) << i;
    }
    EXPECT_TRUE(answered) << i;
    DWORD show = 1;
    ASSERT_TRUE(plt::GetDword("Settings\\Warnings", "ShowStartMenuFolderWarning", &show)) << i;
    EXPECT_EQ(show, 0u) << i;
  }
  plt::Plurana pl;  // no question now: it starts on its own
  EXPECT_TRUE(pl.Started());
}

}  // namespace
