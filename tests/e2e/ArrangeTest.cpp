// The Arrange window of pl.exe: its tree read from inside the list control (through memory in
// pl.exe's process), commands posted to the dialog as its menus send them, and what Windows and
// the registry report afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include "E2e.h"
#include "FakeShell.h"
#include "RemoteBuffer.h"
#include "TrayReader.h"
#include "plWire.h"

namespace {

constexpr const char* kTitle = "Plurana - Arrange Windows";
constexpr int kTreeId = 105;
constexpr UINT kMoveFirst = 106, kCopyFirst = 116, kRemove = 32826, kRemoveAll = 32832, kExpandAll = 32884;

struct TreeRow {
  std::string text;
  int indent = 0;
  bool marked = false;  // the current desktop's overlay
  int image = 0;
  HWND window = nullptr;
  std::string desktop;  // the root row it is listed under
  int glyph = 0;        // 0: no expand button; else the closed or open one
};

std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DeleteValue(const std::string& subkey, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(PL_REG_ROOT) + "\\" + subkey).c_str(), 0, KEY_SET_VALUE, &k) != 0) return;
  RegDeleteValueA(k, name);
  RegCloseKey(k);
}

class Arrange : public e2e::Session {
 protected:
  Arrange() : Session("c:\\plurana-arrange.log") {}
  void SetUp() override {
    Session::SetUp();
    plt::SetDword("Settings", "ShowToolBar", 0);
    exceptionsBefore_ = FileText("c:\\plexcept.log");
  }
  void TearDown() override { EXPECT_EQ(FileText("c:\\plexcept.log"), exceptionsBefore_) << "the exception log grew"; }

  // Opens the window with the hotkey's message; its handle, or null.
  static HWND Open(plt::Plurana& pl) {
    PostMessageA(pl.Window(), WM_HOTKEY, PL_HOTKEY_ARRANGE, MAKELPARAM(MOD_ALT, 'A'));
    HWND dialog = nullptr;
    plt::WaitUntil([&] { return (dialog = plt::FindTopWindow(kTitle, pl.Proc().Pid())) != nullptr; }, 10000);
    return dialog;
  }

  static bool Close(HWND dialog) {
    plt::ClickButton(dialog, "Close");
    return plt::WaitUntil([&] { return !IsWindow(dialog); }, 10000);
  }

  // Every row on show, with the root each one is listed under. The rows under "Hidden/System
  // windows" (last in the list) only when asked for: a session collects a thousand of them, and
  // each row read is a round trip into pl.exe.
  static std::vector<TreeRow> Read(HWND dialog, bool hiddenRows = false) {
    std::vector<TreeRow> rows;
    HWND list = GetDlgItem(dialog, kTreeId);
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    e2e::RemoteBuffer buffer(pid, 4096);
    if (!buffer.Valid()) return rows;
    DWORD_PTR count = 0;
    SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count);
    std::string root;
    for (int i = 0; i < int(count); ++i) {
      TreeRow row;
      for (int column : {0, 4}) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_INDENT | LVIF_STATE | LVIF_IMAGE;
        item.iItem = i;
        item.iSubItem = column;
        item.stateMask = LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;
        item.pszText = buffer.At(1024);
        item.cchTextMax = 1024;
        char text[1024] = {};
        DWORD_PTR ok = 0;
        if (!buffer.Write(0, &item, sizeof item) ||
            !SendMessageTimeoutA(list, LVM_GETITEMA, 0, LPARAM(buffer.At(0)), SMTO_NORMAL, 5000, &ok) || !ok ||
            !buffer.Read(0, &item, sizeof item) || !buffer.Read(1024, text, sizeof text - 1))
          return {};
        if (column == 0) {
          row.text = text;
          row.indent = item.iIndent;
          row.marked = (item.state & LVIS_OVERLAYMASK) != 0;
          row.image = item.iImage;
          row.glyph = int((item.state & LVIS_STATEIMAGEMASK) >> 12);
        } else if (text[0]) {
          row.window = HWND(UINT_PTR(strtoul(text, nullptr, 16)));
        }
      }
      if (row.indent == 0) root = row.text;
      row.desktop = root;
      rows.push_back(row);
      if (!hiddenRows && row.indent == 1 && row.text == "Hidden/System windows") break;
    }
    return rows;
  }

  // Where the window is listed ("" when it is not).
  static std::string ListedUnder(HWND dialog, HWND w) {
    for (const TreeRow& r : Read(dialog))
      if (r.window == w) return r.desktop;
    return "";
  }

  // The window's first row (an empty one when it is not listed).
  static TreeRow RowOf(HWND dialog, HWND w, bool hiddenRows = false) {
    for (const TreeRow& r : Read(dialog, hiddenRows))
      if (r.window == w) return r;
    return {};
  }

  // "Expand All", sent: a poll loop that posted it would pile up commands faster than a tree with
  // many rows renders them.
  static void ExpandAll(HWND dialog) {
    DWORD_PTR done = 0;
    SendMessageTimeoutA(dialog, WM_COMMAND, kExpandAll, 0, SMTO_NORMAL, 10000, &done);
  }

  static bool WaitListedUnder(HWND dialog, HWND w, const std::string& desktop, DWORD timeoutMs = 20000) {
    return plt::WaitUntil([&] {
      ExpandAll(dialog);
      return ListedUnder(dialog, w) == desktop;
    }, timeoutMs);
  }

  // Selects the first row that `pick` accepts, alone, as a click does.
  static bool SelectWhere(HWND dialog, const std::function<bool(const TreeRow&)>& pick, bool hiddenRows = false) {
    HWND list = GetDlgItem(dialog, kTreeId);
    std::vector<TreeRow> rows = Read(dialog, hiddenRows);
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    e2e::RemoteBuffer buffer(pid, sizeof(LVITEMA));
    int index = -1;
    for (size_t i = 0; i < rows.size() && index < 0; ++i)
      if (pick(rows[i])) index = int(i);
    if (index < 0) return false;
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    DWORD_PTR ok = 0;
    buffer.Write(0, &item, sizeof item);
    SendMessageTimeoutA(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(buffer.At(0)), SMTO_NORMAL, 5000, &ok);
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    buffer.Write(0, &item, sizeof item);
    return SendMessageTimeoutA(list, LVM_SETITEMSTATE, WPARAM(index), LPARAM(buffer.At(0)), SMTO_NORMAL, 5000, &ok) && ok;
  }
  // The window's row (under that desktop when one is named).
  static bool Select(HWND dialog, HWND w, const std::string& desktop = "") {
    return SelectWhere(dialog, [&](const TreeRow& r) { return r.window == w && (desktop.empty() || r.desktop == desktop); });
  }

  // The context menu of the selection as the tree shows it on a right click, read inside pl.exe.
  static std::string ContextMenu(HWND dialog) {
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    e2e::RemoteBuffer buffer(pid, sizeof(NMHDR));
    NMHDR click{GetDlgItem(dialog, kTreeId), UINT_PTR(kTreeId), UINT(NM_RCLICK)};
    buffer.Write(0, &click, sizeof click);
    PostMessageA(dialog, WM_NOTIFY, kTreeId, LPARAM(buffer.At(0)));
    HWND menu = nullptr;
    if (!plt::WaitUntil([&] { return (menu = e2e::FindPopupMenu(pid)) != nullptr; }, 10000)) return "";
    std::string items = e2e::ReadPopupMenu(menu);
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    plt::WaitUntil([&] { return e2e::FindPopupMenu(pid) == nullptr; }, 5000);
    return items;
  }

  // The middle of the row's label on the screen, read from the list inside pl.exe.
  static bool RowCentre(HWND dialog, int index, POINT* at) {
    HWND list = GetDlgItem(dialog, kTreeId);
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    e2e::RemoteBuffer buffer(pid, sizeof(RECT));
    RECT r{LVIR_LABEL, 0, 0, 0};
    DWORD_PTR ok = 0;
    // Scrolled into view first: a row below the list's bottom edge is not under the pointer there.
    if (index >= 0) SendMessageTimeoutA(list, LVM_ENSUREVISIBLE, WPARAM(index), FALSE, SMTO_NORMAL, 5000, &ok);
    if (index < 0 || !buffer.Write(0, &r, sizeof r) ||
        !SendMessageTimeoutA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(buffer.At(0)), SMTO_NORMAL, 5000, &ok) || !ok ||
        !buffer.Read(0, &r, sizeof r))
      return false;
    *at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return ClientToScreen(list, at) != FALSE;
  }

  // Opens the row `pick` accepts with a mouse click on its expand button (the dialog is active);
  // clicked again when the tree moved the row away from under the pointer meanwhile.
  static bool OpenByGlyph(HWND dialog, const std::function<bool(const TreeRow&)>& pick) {
    const auto glyph = [&] {
      for (const TreeRow& r : Read(dialog))
        if (pick(r)) return r.glyph;
      return -1;  // not read this time
    };
    const auto open = [&] { return glyph() == 2; };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!plt::WaitUntil([&] { return glyph() > 0; }, 10000)) return false;
      if (open()) return true;
      if (!ClickGlyph(dialog, pick)) return false;
      if (plt::WaitUntil(open, 10000)) return true;
    }
    return false;
  }

  static bool ClickGlyph(HWND dialog, const std::function<bool(const TreeRow&)>& pick) {
    HWND list = GetDlgItem(dialog, kTreeId);
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    e2e::RemoteBuffer buffer(pid, sizeof(RECT));
    const int index = RowIndex(dialog, pick);
    RECT r{LVIR_ICON, 0, 0, 0};
    DWORD_PTR ok = 0;
    if (index >= 0) SendMessageTimeoutA(list, LVM_ENSUREVISIBLE, WPARAM(index), FALSE, SMTO_NORMAL, 5000, &ok);
    if (index < 0 || !buffer.Write(0, &r, sizeof r) ||
        !SendMessageTimeoutA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(buffer.At(0)), SMTO_NORMAL, 5000, &ok) || !ok ||
        !buffer.Read(0, &r, sizeof r))
      return false;
    POINT at{r.left - 8, (r.top + r.bottom) / 2};  // the button sits left of the row's icon
    if (!ClientToScreen(list, &at) || !e2e::MovePointer(at)) return false;
    e2e::MouseButton(MOUSEEVENTF_LEFTDOWN);
    e2e::MouseButton(MOUSEEVENTF_LEFTUP);
    return true;
  }

  static int RowIndex(HWND dialog, const std::function<bool(const TreeRow&)>& pick) {
    std::vector<TreeRow> rows = Read(dialog);
    for (size_t i = 0; i < rows.size(); ++i)
      if (pick(rows[i])) return int(i);
    return -1;
  }

  static HWND CaptureOf(HWND w) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndCapture : nullptr;
  }

  // Presses the left button on the row `pick` accepts (`shift` pixels from the middle of its label)
  // and moves away in small steps until the dialog holds the mouse: the drag has begun and the
  // rows rest. A row that moved meanwhile (the tree follows the windows until then) is tried again.
  static bool StartDrag(HWND dialog, const std::function<bool(const TreeRow&)>& pick, int shift) {
    // Each way it can fail is printed: an injected drag that does not start is rare and its
    // cause is not known yet.
    const auto say = [](const char* why, int attempt) {
      fprintf(stderr, "StartDrag, attempt %d: %s\n", attempt + 1, why);
    };
    const auto failed = [&](const char* why, int attempt) {
      say(why, attempt);
      return false;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int index = RowIndex(dialog, pick);
      POINT from{};
      if (!RowCentre(dialog, index, &from)) return failed("the row is not on show", attempt);
      from.x += shift;
      if (!e2e::MovePointer(from)) return failed("the pointer did not reach the row", attempt);
      e2e::MouseButton(MOUSEEVENTF_LEFTDOWN);
      bool began = false;
      for (int step = 1; step <= 8 && !began; ++step) {
        if (!e2e::MovePointer({from.x + 3 * step, from.y})) return failed("the pointer stopped following", attempt);
        began = plt::WaitUntil([&] { return CaptureOf(dialog) == dialog; }, step < 8 ? 200 : 5000);
      }
      if (began && RowIndex(dialog, pick) == index) return true;
      say(began ? "the rows moved under the drag" : "no drag began (the dialog never took the mouse)", attempt);
      if (!began) SayWhatIsUnder(from, dialog);
      if (began) e2e::Press({VK_ESCAPE});
      e2e::MouseButton(MOUSEEVENTF_LEFTUP);
      if (!plt::WaitUntil([&] { return CaptureOf(dialog) == nullptr; }, 5000))
        return failed("the dialog kept the mouse after the release", attempt);
      shift += 6;  // elsewhere than the last press, which would make a double click
    }
    return false;
  }

  // For a press that began no drag: prints the window under `at`, its top-level window, its
  // thread's capture, the dialog and the foreground window.
  static void SayWhatIsUnder(POINT at, HWND dialog) {
    const auto describe = [](const char* role, HWND w) {
      char cls[64] = "", title[96] = "";
      DWORD pid = 0;
      if (w) {
        GetClassNameA(w, cls, sizeof cls);
        GetWindowTextA(w, title, sizeof title);
        GetWindowThreadProcessId(w, &pid);
      }
      fprintf(stderr, "  %s: %p class '%s' title '%s' process %lu\n", role, static_cast<void*>(w), cls, title, pid);
    };
    const HWND under = WindowFromPoint(at);
    describe("under the press", under);
    describe("its top-level window", under ? GetAncestor(under, GA_ROOT) : nullptr);
    describe("the mouse capture of its thread", under ? CaptureOf(under) : nullptr);
    describe("the dialog", dialog);
    describe("the foreground window", GetForegroundWindow());
  }

  // Moves the pointer onto the row `pick` accepts, through the middle of the way.
  static bool PointToRow(HWND dialog, const std::function<bool(const TreeRow&)>& pick) {
    POINT at{}, now{};
    if (!RowCentre(dialog, RowIndex(dialog, pick), &at) || !GetCursorPos(&now)) return false;
    return e2e::MovePointer({(now.x + at.x) / 2, (now.y + at.y) / 2}) && e2e::MovePointer(at);
  }

  std::string exceptionsBefore_;
};

// Windows on three desktops: each listed under its own desktop with its title, the current desktop
// marked and no other.
TEST_F(Arrange, ListsEveryDesktopsWindowsAndMarksTheCurrentDesktop) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  struct Placed {
    int desktop;
    const char* title;
    HWND window;
  } placed[] = {{1, "Arrange one", nullptr}, {2, "Arrange two", nullptr}, {3, "Arrange three", nullptr},
                {3, "Arrange three again", nullptr}};
  for (Placed& p : placed) {
    if (e2e::CurrentDesktop() != DWORD(p.desktop - 1) && p.desktop != 1) {
      ASSERT_TRUE(e2e::SwitchTo(p.desktop));
    }
    p.window = app.Create(std::string("window title='") + p.title + "'");
    ASSERT_NE(p.window, nullptr);
  }
  // A window owned by another of the same desktop is listed under its owner.
  HWND owned = app.Create("popup title='Arrange owned' owner=" + std::to_string(UINT_PTR(placed[3].window)));
  ASSERT_NE(owned, nullptr);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  for (const Placed& p : placed)
    EXPECT_TRUE(WaitListedUnder(dialog, p.window, "Desktop " + std::to_string(p.desktop))) << p.title;
  std::vector<TreeRow> rows = Read(dialog);
  int ownerIndent = -1;
  for (const TreeRow& r : rows) {
    if (r.indent == 0) {
      EXPECT_EQ(r.marked, r.text == "Desktop 3") << r.text;
    }
    for (const Placed& p : placed)
      if (r.window == p.window) {
        EXPECT_EQ(r.text, p.title);
        if (p.window == placed[3].window) ownerIndent = r.indent;
      }
    if (r.window == owned) {
      EXPECT_EQ(r.desktop, "Desktop 3");
      EXPECT_EQ(r.indent, ownerIndent + 1) << "under its owner";
    }
  }
  std::vector<std::string> roots;
  for (const TreeRow& r : rows)
    if (r.indent == 0) roots.push_back(r.text);
  EXPECT_EQ(roots, (std::vector<std::string>{"Desktop 1", "Desktop 2", "Desktop 3", "Desktop 4", "Desktop 5", "Global",
                                             "Other windows"}));
  // A new title shows without a refresh.
  ASSERT_TRUE(app.Command("title " + std::to_string(UINT_PTR(placed[2].window)) + " 'Arrange renamed'"));
  EXPECT_TRUE(plt::WaitUntil([&] {
    for (const TreeRow& r : Read(dialog))
      if (r.window == placed[2].window) return r.text == "Arrange renamed";
    return false;
  }, 5000));
  EXPECT_TRUE(Close(dialog));
}

// The context menus offer what the row allows. "Move to Desktop 2" from the tree leaves the window as WM_USER + 2006 leaves another one: hidden,
// mapped to desktop 2, and shown when desktop 2 is entered. Removing the only copy closes it, and so
// does "Remove from all" for a window with copies.
TEST_F(Arrange, MoveAndCloseFromTheTree) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND byTree = app.Create("window title='Moved by the tree'");
  HWND byMessage = app.Create("window title='Moved by the message'");
  HWND closed = app.Create("window title='Closed by the tree'");
  HWND everywhere = app.Create("window title='Closed on every desktop'");
  ASSERT_TRUE(byTree && byMessage && closed && everywhere);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitListedUnder(dialog, byTree, "Desktop 1"));
  ASSERT_TRUE(Select(dialog, byTree));
  // Its own desktop is greyed; the only copy is closed rather than removed; what the window does
  // not offer is greyed.
  EXPECT_EQ(ContextMenu(dialog),
            "32842|D|&Switch to\n"
            "0|P|&Move to Desktop\n"
            "  106|G|&1. Desktop 1\n  107||&2. Desktop 2\n  108||&3. Desktop 3\n  109||&4. Desktop 4\n"
            "  110||&5. Desktop 5\n  0|S|\n  32868||&Global\n  32876|G|&Hidden\n"
            "0|P|Copy &to Desktop\n"
            "  116|G|&1. Desktop 1\n  117||&2. Desktop 2\n  118||&3. Desktop 3\n  119||&4. Desktop 4\n"
            "  120||&5. Desktop 5\n"
            "0|S|\n32834||Cu&t\tCtrl+X\n32833||&Copy\tCtrl+C\n32835|G|&Paste\tCtrl+V\n"
            "0|S|\n32826||C&lose\tDEL\n32832|G|Remove from &all (close)\n");
  // A desktop other than the current one can be switched to and configured.
  ASSERT_TRUE(SelectWhere(dialog, [](const TreeRow& r) { return r.indent == 0 && r.text == "Desktop 2"; }));
  EXPECT_EQ(ContextMenu(dialog),
            "32825|D|&Switch to\n32827||&Rename\tF2\n0|S|\n32835|G|&Paste\tCtrl+V\n0|S|\n32841||&Configure\n");
  ASSERT_TRUE(Select(dialog, byTree));
  PostMessageA(dialog, WM_COMMAND, kMoveFirst + 1, 0);
  EXPECT_TRUE(WaitListedUnder(dialog, byTree, "Desktop 2"));
  EXPECT_EQ(e2e::Ask(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(byMessage), 1), LRESULT(PL_REPLY_DONE));
  EXPECT_TRUE(plt::WaitUntil([&] { return !e2e::Visible(byTree) && !e2e::Visible(byMessage); }, 15000));
  EXPECT_EQ(e2e::MapOf(byTree), e2e::MapOf(byMessage));
  EXPECT_EQ(e2e::MapOf(byTree), 1u << 1);
  EXPECT_TRUE(WaitListedUnder(dialog, byMessage, "Desktop 2")) << "moved elsewhere, found by the updater";

  // A copy lives on two desktops; removing it from one leaves it on the other.
  ASSERT_TRUE(Select(dialog, closed));
  PostMessageA(dialog, WM_COMMAND, kCopyFirst + 2, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(closed) == ((1u << 0) | (1u << 2)); }, 15000));
  ASSERT_TRUE(WaitListedUnder(dialog, closed, "Desktop 1"));
  ASSERT_TRUE(Select(dialog, closed, "Desktop 1"));
  PostMessageA(dialog, WM_COMMAND, kRemove, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(closed) == (1u << 2); }, 15000));
  EXPECT_TRUE(IsWindow(closed));
  EXPECT_TRUE(WaitListedUnder(dialog, closed, "Desktop 3"));
  // Its only copy: DEL closes the window.
  ASSERT_TRUE(Select(dialog, closed));
  PostMessageA(GetDlgItem(dialog, kTreeId), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindow(closed); }, 15000));
  EXPECT_TRUE(WaitListedUnder(dialog, closed, ""));

  // A window with copies: Remove takes one copy off, "Remove from all" closes the window itself.
  ASSERT_TRUE(Select(dialog, everywhere));
  PostMessageA(dialog, WM_COMMAND, kCopyFirst + 3, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(everywhere) == ((1u << 0) | (1u << 3)); }, 15000));
  ASSERT_TRUE(WaitListedUnder(dialog, everywhere, "Desktop 1"));
  ASSERT_TRUE(Select(dialog, everywhere, "Desktop 1"));
  const std::string menu = ContextMenu(dialog);
  EXPECT_NE(menu.find("32826||&Remove\tDEL\n32832||Remove from &all (close)\n"), std::string::npos) << menu;
  PostMessageA(dialog, WM_COMMAND, kRemoveAll, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindow(everywhere); }, 15000));
  EXPECT_TRUE(WaitListedUnder(dialog, everywhere, ""));
  EXPECT_TRUE(Close(dialog));

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Visible(byTree) && e2e::Visible(byMessage); }, 15000));
}

// A window row dragged with the mouse onto another desktop's row ends up as WM_USER + 2006 leaves a
// window: hidden, mapped there, and shown when that desktop is entered. Esc ends a drag without a
// move and leaves the dialog open; a drop on the window's own desktop changes nothing.
TEST_F(Arrange, DragsAWindowRowOntoADesktop) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND dragged = app.Create("window title='Dragged by the mouse'");
  HWND byMessage = app.Create("window title='Moved by the message'");
  ASSERT_TRUE(dragged && byMessage);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(e2e::Activate(dialog));
  // Its own desktop is open already. (No Expand All: it would also list the session's hidden
  // windows, which the drags do not need.)
  ASSERT_TRUE(plt::WaitUntil([&] { return ListedUnder(dialog, dragged) == "Desktop 1"; }, 20000));
  const auto windowRow = [&](const TreeRow& r) { return r.window == dragged; };
  const auto desktopRow = [](const char* name) {
    return [name](const TreeRow& r) { return r.indent == 0 && r.text == name; };
  };
  const DWORD mapBefore = e2e::MapOf(dragged);

  // Esc: the drag ends, the window stays where it was and so does the dialog.
  ASSERT_TRUE(StartDrag(dialog, windowRow, 0));
  ASSERT_TRUE(PointToRow(dialog, desktopRow("Desktop 2")));
  e2e::Press({VK_ESCAPE});
  EXPECT_TRUE(plt::WaitUntil([&] { return CaptureOf(dialog) == nullptr; }, 5000));
  e2e::MouseButton(MOUSEEVENTF_LEFTUP);
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "Esc closed the dialog";
  EXPECT_EQ(e2e::MapOf(dragged), mapBefore);
  EXPECT_TRUE(e2e::Visible(dragged));

  // Onto its own desktop: nothing changes. (Each drag presses elsewhere on the row than the last,
  // or the press would make a double click.)
  ASSERT_TRUE(StartDrag(dialog, windowRow, -12));
  ASSERT_TRUE(PointToRow(dialog, desktopRow("Desktop 1")));
  e2e::MouseButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(plt::WaitUntil([&] { return CaptureOf(dialog) == nullptr; }, 5000));
  EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_EQ(e2e::MapOf(dragged), mapBefore);
  EXPECT_TRUE(e2e::Visible(dragged));
  EXPECT_EQ(ListedUnder(dialog, dragged), "Desktop 1");

  // Onto Desktop 2. Now and then, on a loaded machine, a drop of the injected mouse is not taken
  // (the cause is not known yet): the drag is made again, up to three times, and said so.
  bool moved = false;
  for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
    if (attempt) fprintf(stderr, "The drop onto Desktop 2 was not taken; dragging again (%d)\n", attempt + 1);
    ASSERT_TRUE(StartDrag(dialog, windowRow, -24 - 6 * attempt));
    ASSERT_TRUE(PointToRow(dialog, desktopRow("Desktop 2")));
    e2e::MouseButton(MOUSEEVENTF_LEFTUP);
    // The drop first: a command sent or posted meanwhile is taken before the button's release and
    // would rebuild the rows under the pointer.
    EXPECT_TRUE(plt::WaitUntil([&] { return CaptureOf(dialog) == nullptr; }, 5000));
    moved = plt::WaitUntil([&] { return e2e::MapOf(dragged) == 1u << 1; }, 10000);
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(WaitListedUnder(dialog, dragged, "Desktop 2"));
  EXPECT_EQ(e2e::Ask(pl.Window(), PL_WM_MOVE_WINDOW, WPARAM(byMessage), 1), LRESULT(PL_REPLY_DONE));
  EXPECT_TRUE(plt::WaitUntil([&] { return !e2e::Visible(dragged) && !e2e::Visible(byMessage); }, 15000));
  EXPECT_EQ(e2e::MapOf(dragged), e2e::MapOf(byMessage));
  EXPECT_EQ(e2e::MapOf(dragged), 1u << 1);
  EXPECT_TRUE(Close(dialog));

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::Visible(dragged) && e2e::Visible(byMessage); }, 15000));
}

// Cut and paste moves a window as the menu's move does; copy and paste copies it, and a paste onto a
// desktop the clipboard's window already lives on is not offered.
TEST_F(Arrange, CutCopyAndPaste) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND cut = app.Create("window title='Cut and pasted'");
  HWND copied = app.Create("window title='Copied and pasted'");
  ASSERT_TRUE(cut && copied);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitListedUnder(dialog, cut, "Desktop 1"));
  const auto desktopRow = [](const char* name) {
    return [name](const TreeRow& r) { return r.indent == 0 && r.text == name; };
  };
  const std::string folderMenu = "32825|D|&Switch to\n32827||&Rename\tF2\n0|S|\n32835|%|&Paste\tCtrl+V\n0|S|\n32841||&Configure\n";
  const auto withPaste = [&](bool enabled) {
    std::string m = folderMenu;
    m.replace(m.find('%'), 1, enabled ? "" : "G");
    return m;
  };

  ASSERT_TRUE(Select(dialog, cut));
  PostMessageA(dialog, WM_COMMAND, 32834, 0);
  ASSERT_TRUE(SelectWhere(dialog, desktopRow("Desktop 3")));
  EXPECT_EQ(ContextMenu(dialog), withPaste(true));
  PostMessageA(dialog, WM_COMMAND, 32835, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(cut) == (1u << 2) && !e2e::Visible(cut); }, 15000));
  EXPECT_TRUE(WaitListedUnder(dialog, cut, "Desktop 3"));

  ASSERT_TRUE(Select(dialog, copied));
  PostMessageA(dialog, WM_COMMAND, 32833, 0);
  ASSERT_TRUE(SelectWhere(dialog, desktopRow("Desktop 2")));
  PostMessageA(dialog, WM_COMMAND, 32835, 0);
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(copied) == ((1u << 0) | (1u << 1)); }, 15000));
  EXPECT_TRUE(e2e::Visible(copied));
  ASSERT_TRUE(WaitListedUnder(dialog, copied, "Desktop 1"));
  ASSERT_TRUE(SelectWhere(dialog, desktopRow("Desktop 2")));
  EXPECT_EQ(ContextMenu(dialog), withPaste(false)) << "already there";
  ASSERT_TRUE(SelectWhere(dialog, desktopRow("Desktop 1")));
  EXPECT_EQ(ContextMenu(dialog), std::string("32825|GD|&Switch to") + withPaste(false).substr(withPaste(false).find('\n')))
      << "taken from there (and the current desktop)";
  EXPECT_TRUE(Close(dialog));
}

// Names are edited in place: a desktop's (from its menu) becomes its title, a window's (F2)
// becomes the window's text.
TEST_F(Arrange, RenamesDesktopsAndWindowsInPlace) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND w = app.Create("window title='Before the edit'");
  ASSERT_NE(w, nullptr);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  HWND list = GetDlgItem(dialog, kTreeId);
  const auto typeName = [&](const char* name) {
    HWND edit = nullptr;
    if (!plt::WaitUntil([&] { return (edit = HWND(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0))) != nullptr; }, 5000))
      return false;
    SendMessageA(edit, WM_SETTEXT, 0, LPARAM(name));
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    return plt::WaitUntil([&] { return !IsWindow(edit); }, 5000);
  };
  ASSERT_TRUE(SelectWhere(dialog, [](const TreeRow& r) { return r.indent == 0 && r.text == "Desktop 2"; }));
  PostMessageA(dialog, WM_COMMAND, 32827, 0);
  ASSERT_TRUE(typeName("Work"));
  std::string title;
  EXPECT_TRUE(plt::WaitUntil([&] { return plt::GetString("Settings\\Desktop2", "Title", &title) && title == "Work"; }, 5000));
  EXPECT_TRUE(WaitListedUnder(dialog, w, "Desktop 1"));
  bool shown = false;
  for (const TreeRow& r : Read(dialog)) shown = shown || (r.indent == 0 && r.text == "Work");
  EXPECT_TRUE(shown);

  ASSERT_TRUE(Select(dialog, w));
  PostMessageA(list, WM_KEYDOWN, VK_F2, 0);
  ASSERT_TRUE(typeName("After the edit"));
  EXPECT_TRUE(plt::WaitUntil([&] {
    char text[64] = {};
    GetWindowTextA(w, text, sizeof text);
    return std::string(text) == "After the edit";
  }, 5000));
  EXPECT_TRUE(Close(dialog));
}

// A window whose thread stops answering is labelled " - Not Responding" and shown without its icon,
// while the rest of the tree stays usable and follows its windows; the mark goes once it answers
// again. Closing it while it hangs offers to end its process: "No" keeps it, "Yes" ends it.
TEST_F(Arrange, MarksAWindowThatDoesNotRespondAndOffersToEndIt) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp hanging, healthy;
  HWND stuck = hanging.Create("window title='Soon hung'");
  HWND fine = healthy.Create("window title='Always answers'");
  ASSERT_TRUE(stuck && fine);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitListedUnder(dialog, stuck, "Desktop 1"));
  ASSERT_TRUE(WaitListedUnder(dialog, fine, "Desktop 1"));
  const auto textIs = [&](HWND w, const std::string& text) { return RowOf(dialog, w).text == text; };
  EXPECT_TRUE(textIs(stuck, "Soon hung"));
  const int icon = RowOf(dialog, stuck).image;
  EXPECT_NE(icon, I_IMAGENONE);

  ASSERT_TRUE(hanging.Command("hang 15000"));
  EXPECT_TRUE(plt::WaitUntil([&] { return textIs(stuck, "Soon hung - Not Responding"); }, 15000));
  EXPECT_EQ(RowOf(dialog, stuck).image, I_IMAGENONE);
  // Meanwhile another row is selected and follows its window's title.
  EXPECT_TRUE(Select(dialog, fine));
  ASSERT_TRUE(healthy.Command("title " + std::to_string(UINT_PTR(fine)) + " 'Renamed meanwhile'"));
  EXPECT_TRUE(plt::WaitUntil([&] { return textIs(fine, "Renamed meanwhile"); }, 10000));
  EXPECT_NE(RowOf(dialog, fine).image, I_IMAGENONE);
  // The hang ends: the mark goes and the icon comes back.
  EXPECT_TRUE(plt::WaitUntil([&] { return textIs(stuck, "Soon hung"); }, 40000));
  EXPECT_EQ(RowOf(dialog, stuck).image, icon);

  // Closed while hung forever: the user is asked whether to end the process.
  ASSERT_TRUE(hanging.Command("hang"));
  ASSERT_TRUE(plt::WaitUntil([&] { return textIs(stuck, "Soon hung - Not Responding"); }, 15000));
  for (const char* answer : {"&No", "&Yes"}) {
    ASSERT_TRUE(Select(dialog, stuck)) << answer;
    PostMessageA(GetDlgItem(dialog, kTreeId), WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_TRUE(plt::AnswerBox("Close Failed", answer, 20000)) << answer;
    if (answer[1] == 'N') {
      EXPECT_TRUE(plt::WaitUntil([&] { return plt::FindTopWindow("Close Failed") == nullptr; }, 5000));
      EXPECT_TRUE(IsWindow(stuck)) << "kept when the user says no";
      EXPECT_TRUE(plt::WaitUntil([&] { return textIs(stuck, "Soon hung - Not Responding"); }, 15000));
    }
  }
  EXPECT_TRUE(plt::WaitUntil([&] { return !IsWindow(stuck); }, 10000)) << "its process was ended";
  EXPECT_TRUE(plt::WaitUntil([&] { return RowOf(dialog, stuck).window == nullptr; }, 10000));
  EXPECT_TRUE(textIs(fine, "Renamed meanwhile"));
  EXPECT_TRUE(Close(dialog));
}

// A session with a thousand hidden windows (a long-running one collects them: Wine's shell keeps a
// hidden window for every notification icon ever shown): once they are listed under
// "Hidden/System windows" the tree still follows and moves windows. The test adds what the session
// lacks (creating windows gets slow once there are many).
TEST_F(Arrange, StaysUsableWithAThousandHiddenWindows) {
  constexpr size_t kHidden = 1000;
  size_t existing = 0;
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) existing += !IsWindowVisible(w);
  std::vector<HWND> crowd;
  for (size_t i = existing; i < kHidden; ++i)
    crowd.push_back(CreateWindowExA(0, "STATIC", "Hidden crowd", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(std::all_of(crowd.begin(), crowd.end(), [](HWND w) { return w != nullptr; }));
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND moved = app.Create("window title='Moved past the crowd'");
  ASSERT_NE(moved, nullptr);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(WaitListedUnder(dialog, moved, "Desktop 1"));
  EXPECT_GE(Read(dialog, true).size(), kHidden - 50) << "the crowd is listed (but for the test's and pl.exe's own)";
  ASSERT_TRUE(Select(dialog, moved));
  PostMessageA(dialog, WM_COMMAND, kMoveFirst + 1, 0);
  EXPECT_TRUE(WaitListedUnder(dialog, moved, "Desktop 2"));
  EXPECT_TRUE(plt::WaitUntil([&] { return e2e::MapOf(moved) == 1u << 1; }, 15000));
  EXPECT_TRUE(Close(dialog));
  for (HWND w : crowd) DestroyWindow(w);
}

// "Other windows" holds two folders. "Hidden/System windows" lists, once opened, other programs'
// windows that are on no desktop and not shown. "Unresponsive windows" stays empty and takes
// nothing: a drop or a paste onto it changes nothing, and its menu offers nothing that would act;
// nor does the menu of a hidden window's row.
TEST_F(Arrange, OtherWindowsHoldsUnresponsiveAndHiddenSystemFolders) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND shown = app.Create("window title='Shown on desktop 1'");
  HWND hidden = app.Create("window title='Never shown' show=hide");
  ASSERT_TRUE(shown && hidden);
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(e2e::Activate(dialog));
  ASSERT_TRUE(plt::WaitUntil([&] { return ListedUnder(dialog, shown) == "Desktop 1"; }, 10000));
  const auto named = [](const char* text, int indent) {
    return [text, indent](const TreeRow& r) { return r.indent == indent && r.text == text; };
  };
  const auto unresponsive = named("Unresponsive windows", 1);
  const auto hiddenSystem = named("Hidden/System windows", 1);
  ASSERT_TRUE(OpenByGlyph(dialog, named("Other windows", 0)));
  std::vector<TreeRow> rows = Read(dialog);
  const int other = RowIndex(dialog, named("Other windows", 0));
  ASSERT_GE(other, 0);
  ASSERT_GT(rows.size(), size_t(other + 2));
  EXPECT_EQ(rows[other + 1].text, "Unresponsive windows");
  EXPECT_EQ(rows[other + 1].glyph, 0) << "never holds a row";
  EXPECT_EQ(rows[other + 2].text, "Hidden/System windows");
  EXPECT_NE(rows[other + 2].glyph, 0) << "an expand button before it is filled";
  EXPECT_EQ(RowOf(dialog, hidden, true).window, nullptr) << "filled only when opened";

  ASSERT_TRUE(OpenByGlyph(dialog, hiddenSystem));
  ASSERT_TRUE(plt::WaitUntil([&] { return RowOf(dialog, hidden, true).window == hidden; }, 10000));
  rows = Read(dialog, true);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].window == hidden) {
      EXPECT_EQ(rows[i].text, "Never shown");
      EXPECT_EQ(rows[i].indent, 2);
      int up = int(i);
      while (up > 0 && rows[up].indent >= 2) --up;
      EXPECT_EQ(rows[up].text, "Hidden/System windows");
    }
    EXPECT_NE(rows[i].window, pl.Window()) << "pl.exe's own windows are not listed";
    if (rows[i].window == shown) {
      EXPECT_EQ(rows[i].desktop, "Desktop 1") << "a desktop's window is not hidden";
    }
  }

  // Every entry of these rows' menus that could act is greyed.
  const auto allGreyed = [](const std::string& menu) {
    std::istringstream lines(menu);
    for (std::string line; std::getline(lines, line);) {
      const size_t bar = line.find('|');
      const std::string id = line.substr(line.find_first_not_of(' '), bar - line.find_first_not_of(' '));
      const std::string flags = line.substr(bar + 1, line.find('|', bar + 1) - bar - 1);
      if (id != "0" && flags.find('G') == std::string::npos) return false;
    }
    return !menu.empty();
  };
  ASSERT_TRUE(SelectWhere(dialog, unresponsive));
  const std::string folderMenu = ContextMenu(dialog);
  EXPECT_TRUE(allGreyed(folderMenu)) << folderMenu;
  ASSERT_TRUE(SelectWhere(dialog, [&](const TreeRow& r) { return r.window == hidden; }, true));
  const std::string itemMenu = ContextMenu(dialog);
  EXPECT_TRUE(allGreyed(itemMenu)) << itemMenu;

  // Refused: a paste and a drop onto "Unresponsive windows". The commands are sent, so that each
  // has been carried out when the next step begins.
  const DWORD mapBefore = e2e::MapOf(shown);
  const auto command = [&](WPARAM id) {
    DWORD_PTR done = 0;
    return SendMessageTimeoutA(dialog, WM_COMMAND, id, 0, SMTO_NORMAL, 10000, &done) != 0;
  };
  ASSERT_TRUE(Select(dialog, shown));
  ASSERT_TRUE(command(32834));
  ASSERT_TRUE(SelectWhere(dialog, named("Desktop 2", 0)));
  EXPECT_NE(ContextMenu(dialog).find("32835||&Paste"), std::string::npos) << "the cut window could go to desktop 2";
  ASSERT_TRUE(SelectWhere(dialog, unresponsive));
  ASSERT_TRUE(command(32835));
  ASSERT_TRUE(StartDrag(dialog, [&](const TreeRow& r) { return r.window == shown; }, 0));
  // Released only over the folder's row (pointed at again should the rows have moved meanwhile).
  const auto onTarget = [&] {
    POINT at{}, now{};
    return RowCentre(dialog, RowIndex(dialog, unresponsive), &at) && GetCursorPos(&now) && abs(now.x - at.x) <= 1 &&
           abs(now.y - at.y) <= 1;
  };
  for (int attempt = 0; attempt < 3 && !onTarget(); ++attempt) ASSERT_TRUE(PointToRow(dialog, unresponsive));
  ASSERT_TRUE(onTarget());
  e2e::MouseButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(plt::WaitUntil([&] { return CaptureOf(dialog) == nullptr; }, 5000));
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_EQ(e2e::MapOf(shown), mapBefore);
  EXPECT_TRUE(e2e::Visible(shown));
  EXPECT_EQ(ListedUnder(dialog, shown), "Desktop 1");
  rows = Read(dialog);
  const int empty = RowIndex(dialog, unresponsive);
  ASSERT_GE(empty, 0);
  EXPECT_EQ(rows[empty].glyph, 0) << "still empty";
  EXPECT_TRUE(Close(dialog));
}

// While the window is open, windows come and go in batches: each shows in the tree and leaves it
// again, and nothing stale stays behind.
TEST_F(Arrange, FollowsAHundredWindowsComingAndGoing) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  e2e::TestApp app;
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  const auto listed = [&](const std::vector<HWND>& windows) {
    size_t n = 0;
    for (const TreeRow& r : Read(dialog))
      if (std::find(windows.begin(), windows.end(), r.window) != windows.end()) ++n;
    return n;
  };
  for (int batch = 0; batch < 10; ++batch) {
    std::vector<HWND> windows;
    for (int i = 0; i < 10; ++i) {
      windows.push_back(app.Create("window title='Stress " + std::to_string(batch * 10 + i) + "' show=noactivate"));
      ASSERT_NE(windows.back(), nullptr);
    }
    ASSERT_TRUE(plt::WaitUntil([&] { return listed(windows) == windows.size(); }, 10000)) << "batch " << batch;
    for (HWND w : windows) ASSERT_TRUE(app.Command("destroy " + std::to_string(UINT_PTR(w))));
    ASSERT_TRUE(plt::WaitUntil([&] { return listed(windows) == 0; }, 10000)) << "batch " << batch;
  }
  // Still answering: a refresh rebuilds the tree and the dialog closes in order.
  PostMessageA(dialog, WM_COMMAND, 32846, 0);
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_TRUE(Close(dialog));
}

// Desktop icons: items of the desktop folder that the fake shell shows. Each desktop's "Desktop
// Icons" folder has an expand button only while its set has icons; opening one lists the desktop
// folder once and fills all of them. Icons moved, copied, made global and removed from the tree
// change what the shell shows on each desktop; removing an icon's only copy is refused.
TEST_F(Arrange, DesktopIconFoldersAndTheirCommands) {
  char folder[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_DESKTOPDIRECTORY, TRUE));
  struct Item {
    const char* name;
    long x, y;
  } const items[] = {{"PlArrMoved", 100, 400}, {"PlArrCopied", 200, 400}, {"PlArrGlobal", 300, 400}};
  struct Cleanup {  // the items leave the shell and the desktop folder, also on failure
    std::string folder;
    const Item* begin;
    const Item* end;
    ~Cleanup() {
      for (const Item* i = begin; i != end; ++i) {
        plfx::Send(plfx::FakeShellProgman(), std::string("remove ") + i->name);
        RemoveDirectoryA((folder + "\\" + i->name).c_str());
      }
    }
  } cleanup{folder, std::begin(items), std::end(items)};
  for (const Item& i : items) {
    ASSERT_TRUE(CreateDirectoryA((std::string(folder) + "\\" + i.name).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_GT(plfx::Send(plfx::FakeShellProgman(), std::string("add ") + i.name + " " + std::to_string(i.x) + " " +
                                                       std::to_string(i.y)), 0);
  }
  const auto shownAt = [](const Item& i) { return plfx::FakeShellItem(i.name) == plfx::ShellItem{i.name, i.x, i.y}; };
  const auto parked = [](const Item& i) { return plfx::FakeShellItem(i.name).x == 4096; };
  // A slow listing would ask whether to stop extracting images: not in this test.
  plt::SetDword("Settings\\Warnings", "IconImageExtractionWarning", 0);
  std::unique_ptr<plt::Plurana> pl = StartLogged();
  ASSERT_TRUE(pl->Started());
  HWND dialog = Open(*pl);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(e2e::Activate(dialog));

  const auto iconFolder = [](const std::string& desktop) {
    return [desktop](const TreeRow& r) { return r.indent == 1 && r.text == "Desktop Icons" && r.desktop == desktop; };
  };
  const auto iconRow = [](const Item& i, const std::string& desktop) {
    return [&i, desktop](const TreeRow& r) { return r.text == i.name && r.desktop == desktop; };
  };
  // The roots an icon is listed under, every row opened.
  const auto listedUnder = [&](const Item& i) {
    ExpandAll(dialog);
    std::vector<std::string> where;
    for (const TreeRow& r : Read(dialog))
      if (r.text == i.name && r.indent == 2) where.push_back(r.desktop);
    return where;
  };
  const auto waitUnder = [&](const Item& i, const std::vector<std::string>& where) {
    return plt::WaitUntil([&] { return listedUnder(i) == where; }, 20000);
  };
  const auto listings = [&] {
    int n = 0;
    for (const auto& line : plt::ReadLines(log_)) n += line.find("Entered CPLDeskTreeCtrl::AddDesktopIcons") != std::string::npos;
    return n;
  };

  // Opening the window took the screen's icons into desktop 1's set: only its folder can open.
  ASSERT_TRUE(plt::WaitUntil([&] { return RowIndex(dialog, iconFolder("Desktop 1")) >= 0; }, 10000));
  const auto glyphOf = [&](const std::string& desktop) {
    for (const TreeRow& r : Read(dialog))
      if (iconFolder(desktop)(r)) return r.glyph;
    return -1;
  };
  EXPECT_NE(glyphOf("Desktop 1"), 0);
  EXPECT_EQ(RowIndex(dialog, iconRow(items[0], "Desktop 1")), -1) << "listed only when opened";
  ASSERT_TRUE(OpenByGlyph(dialog, iconFolder("Desktop 1")));
  for (const Item& i : items) EXPECT_TRUE(waitUnder(i, {"Desktop 1"})) << i.name;
  std::vector<TreeRow> rows = Read(dialog);
  for (const char* d : {"Desktop 2", "Desktop 3"})
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const TreeRow& r) { return iconFolder(d)(r) && r.glyph == 0; })) << d;

  // Menu commands on icon rows: to Global, a copy to desktop 2, a move to desktop 3.
  const auto command = [&](WPARAM id) {
    DWORD_PTR done = 0;
    return SendMessageTimeoutA(dialog, WM_COMMAND, id, 0, SMTO_NORMAL, 30000, &done) != 0;
  };
  ASSERT_TRUE(SelectWhere(dialog, iconRow(items[2], "Desktop 1")));
  ASSERT_TRUE(command(32868));
  EXPECT_TRUE(waitUnder(items[2], {"Global"}));
  ASSERT_TRUE(SelectWhere(dialog, iconRow(items[1], "Desktop 1")));
  ASSERT_TRUE(command(kCopyFirst + 1));
  EXPECT_TRUE(waitUnder(items[1], {"Desktop 1", "Desktop 2"}));
  ASSERT_TRUE(SelectWhere(dialog, iconRow(items[0], "Desktop 1")));
  ASSERT_TRUE(command(kMoveFirst + 2));
  EXPECT_TRUE(waitUnder(items[0], {"Desktop 3"}));
  EXPECT_TRUE(plt::WaitUntil([&] { return parked(items[0]); }, 15000)) << "moved off the current desktop";
  EXPECT_TRUE(shownAt(items[1]));
  EXPECT_TRUE(shownAt(items[2]));
  EXPECT_EQ(listings(), 1) << "the desktop folder is listed once for all folders";

  // What each icon row offers: an icon on two desktops may leave one, one on a single desktop not.
  ASSERT_TRUE(SelectWhere(dialog, iconRow(items[1], "Desktop 1")));
  std::string menu = ContextMenu(dialog);
  EXPECT_NE(menu.find("  107|G|&2. Desktop 2\n"), std::string::npos) << menu;
  EXPECT_NE(menu.find("32885||Same &position on all Desktops\n"), std::string::npos) << menu;
  EXPECT_NE(menu.find("32826||&Remove\tDEL\n"), std::string::npos) << menu;
  ASSERT_TRUE(SelectWhere(dialog, iconRow(items[0], "Desktop 3")));
  menu = ContextMenu(dialog);
  EXPECT_NE(menu.find("32826|G|&Remove\tDEL\n"), std::string::npos) << menu;
  EXPECT_NE(menu.find("  118|G|&3. Desktop 3\n"), std::string::npos) << menu;
  // DEL on its only copy is refused; Remove takes the copied icon off desktop 1 only.
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(GetDlgItem(dialog, kTreeId), WM_KEYDOWN, VK_DELETE, 0, SMTO_NORMAL, 30000, &answer));
  ASSERT_TRUE(SelectWhere(dialog, iconRow(items[1], "Desktop 1")));
  ASSERT_TRUE(command(kRemove));
  EXPECT_TRUE(waitUnder(items[1], {"Desktop 2"}));
  EXPECT_TRUE(plt::WaitUntil([&] { return parked(items[1]); }, 15000));
  EXPECT_EQ(listedUnder(items[0]), std::vector<std::string>{"Desktop 3"}) << "its only copy stays";

  // A refresh lists the desktop folder again at the next opening.
  ASSERT_TRUE(command(32846));
  ASSERT_TRUE(OpenByGlyph(dialog, iconFolder("Global")));
  EXPECT_EQ(listings(), 2);
  // The box that extracts the icons' images is kept when the window closes.
  HWND extract = GetDlgItem(dialog, 1190);
  EXPECT_TRUE(IsWindowEnabled(extract));
  EXPECT_EQ(SendMessageA(extract, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageA(extract, BM_CLICK, 0, 0);
  EXPECT_TRUE(Close(dialog));
  DWORD extracting = 1;
  EXPECT_TRUE(plt::GetDword("Settings\\Arrange", "ExtractIconImages", &extracting) && extracting == 0);

  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(shownAt(items[1])) << "the copy is on desktop 2 at its place";
  EXPECT_TRUE(parked(items[0]));
  EXPECT_TRUE(shownAt(items[2])) << "global";
  ASSERT_TRUE(e2e::SwitchTo(3));
  EXPECT_TRUE(shownAt(items[0])) << "moved to desktop 3";
  EXPECT_TRUE(parked(items[1]));
  EXPECT_TRUE(shownAt(items[2]));
}

// The window's place and column widths survive closing and opening; a stored rectangle that is
// off-screen, of an absurd size or incomplete is not used.
TEST_F(Arrange, GeometryAndColumnsSurviveAndBadGeometryIsIgnored) {
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  HWND dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  SetWindowPos(dialog, nullptr, 60, 70, 520, 410, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(GetDlgItem(dialog, kTreeId), LVM_SETCOLUMNWIDTH, 1, 123);
  ASSERT_TRUE(plt::WaitUntil([&] { return e2e::Rect(dialog).left == 60; }, 5000));
  ASSERT_TRUE(Close(dialog));
  const std::string key = "Settings\\Arrange";
  DWORD v = 0;
  EXPECT_TRUE(plt::GetDword(key.c_str(), "Width", &v) && v == 520);
  for (int c = 0; c < 6; ++c)
    EXPECT_TRUE(plt::GetDword(key.c_str(), ("Column" + std::to_string(c) + "Width").c_str(), &v)) << c;
  EXPECT_TRUE(plt::GetDword(key.c_str(), "Column1Width", &v) && v == 123);

  dialog = Open(pl);
  ASSERT_NE(dialog, nullptr);
  RECT r = e2e::Rect(dialog);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right - r.left, 520);
  EXPECT_EQ(r.bottom - r.top, 410);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kTreeId), LVM_GETCOLUMNWIDTH, 1, 0), 123);
  ASSERT_TRUE(Close(dialog));

  struct Bad {
    const char* what;
    DWORD x, y, w, h;
    bool height;
  } bad[] = {
      {"off-screen", DWORD(-9000), DWORD(-9000), 500, 400, true},
      {"negative size", 50, 50, DWORD(-300), DWORD(-200), true},
      {"huge size", 0, 0, 200000, 150000, true},
      {"tiny size", 50, 50, 3, 3, true},
      {"no height", 300, 300, 600, 500, false},
  };
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  for (const Bad& b : bad) {
    plt::SetDword(key.c_str(), "X", b.x);
    plt::SetDword(key.c_str(), "Y", b.y);
    plt::SetDword(key.c_str(), "Width", b.w);
    if (b.height) plt::SetDword(key.c_str(), "Height", b.h);
    else DeleteValue(key, "Height");
    dialog = Open(pl);
    ASSERT_NE(dialog, nullptr) << b.what;
    r = e2e::Rect(dialog);
    EXPECT_GE(r.right - r.left, 218) << b.what;
    EXPECT_GE(r.bottom - r.top, 218) << b.what;
    EXPECT_LE(r.right - r.left, screenW) << b.what;
    EXPECT_LE(r.bottom - r.top, screenH) << b.what;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= screenW && r.bottom <= screenH) << b.what;
    if (!b.height) {
      EXPECT_NE(r.left, 300) << b.what;
    }
    ASSERT_TRUE(Close(dialog)) << b.what;
  }
}

}  // namespace
