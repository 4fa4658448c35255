/*
 * Builds and runs the option tree. Rows are appended to rows_, each with its child controls
 * created up front. Every change to rows, visibility, size or scroll position goes through Layout,
 * which places the shown rows kRowHeight apart from scroll_ and hides the rest. Command
 * notifications come back through OnMessage to OnCommand, which turns a control id back into its
 * row and then expands a group, selects a row, starts browsing or reports an edit as done.
 * Browsing uses the shell's icon picker or the common file dialog, both bound late; values are
 * read and written directly on the controls.
 */
#include "OptionTree.h"
#include <commctrl.h>
#include <commdlg.h>
#include <stdlib.h>
#include <algorithm>
#include "LateBound.h"
#include "plDebug.h"

namespace {

constexpr int kRowHeight = 22;
constexpr int kIndent = 14;
constexpr int kMargin = 4;
constexpr int kMinColumn = 16;  // the divider stays this far from either side
constexpr int kBrowseWidth = 24;
constexpr int kIndexWidth = 40;
constexpr int kGap = 2;
constexpr char kClass[] = "PLOptionTree";
constexpr char kInfoText[] = "Click here, see Info, below";
constexpr char kIconFilter[] = "Icon files|*.ico;*.exe;*.dll|All files|*.*|";

// The shell's icon picker (exported by number only): wide strings on NT, ANSI on Windows 9x. It
// answers 1 for a choice, 0 for a cancel; a shell that only has a stub of it (Wine 8) answers -1
// without showing anything.
using PickIconDlgFn = int(WINAPI*)(HWND owner, void* file, UINT fileSize, int* index);
// Set once the picker has answered -1; from then on Icon rows go straight to the file dialog for
// the rest of the process.
bool g_iconPickerMissing = false;

PickIconDlgFn ShellIconPicker() { return LateBound<PickIconDlgFn>("shell32.dll", MAKEINTRESOURCEA(62)); }

// The common file dialog: comdlg32 (and the printing DLLs it brings along) is loaded the first
// time a file is browsed for.
using GetOpenFileNameFn = BOOL(WINAPI*)(OPENFILENAMEA* ofn);

// "*.log" of a filter whose first pattern is one plain extension: "log"; else "".
std::string DefaultExtension(const std::string& filter) {
  // With "Log files|*.log|All|*.*|" the first pattern is "*.log" and the result is "log".
  // "*.log;*.txt" and "*.*" give "", since a ';' or a wildcard after "*." rules out a single
  // extension. A filter without '|' also gives "".
  size_t start = filter.find('|');
  if (start == std::string::npos) return std::string();
  std::string pattern = filter.substr(start + 1, filter.find('|', start + 1) - start - 1);
  if (pattern.compare(0, 2, "*.") != 0 || pattern.find_first_of("*?;", 2) != std::string::npos) return std::string();
  return pattern.substr(2);
}

}  // namespace

bool COptionTree::CreateTree(HWND parent, int id, const RECT& place, HFONT font, HWND infoPane) {
  // The up-down and hotkey classes used by Number and HotKey rows are registered before any row is
  // added.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterWindowClass(kClass);
  font_ = font;
  info_ = infoPane;
  // WS_EX_CONTROLPARENT lets the dialog's tab navigation reach the row controls inside this
  // window.
  return Create(kClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPCHILDREN,
                WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, parent, place.left, place.top, place.right - place.left,
                place.bottom - place.top, reinterpret_cast<HMENU>(INT_PTR(id))) != nullptr;
}

void COptionTree::Move(const RECT& place) {
  MoveWindow(hwnd(), place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

HWND COptionTree::Child(const char* cls, const char* text, DWORD style, int id, DWORD exStyle) {
  // Controls start at a dummy 10x10 size at the origin; Layout gives them their real places.
  HWND w = CreateWindowExA(exStyle, cls, text, WS_CHILD | style, 0, 0, 10, 10, hwnd(),
                           reinterpret_cast<HMENU>(INT_PTR(id)), ModuleInstance(), nullptr);
  if (w && font_) SendMessageA(w, WM_SETFONT, WPARAM(font_), FALSE);
  return w;
}

COptionTree::Row COptionTree::NewRow(OptionKind kind, int parent, const std::string& help) const {
  Row r;
  r.kind = kind;
  r.parent = parent;
  // Depth is the parent's depth plus one, so a parent must be added before its rows; -1 gives the
  // top level.
  r.depth = Valid(parent) ? rows_[parent].depth + 1 : 0;
  r.help = help;
  return r;
}

int COptionTree::AddGroup(int parent, const std::string& label, const std::string& help) {
  int row = int(rows_.size());
  Row r = NewRow(OptionKind::Group, parent, help);
  // A group's button takes the value id kFirstRowId + 2 * row + 1. For row 3 that is 2007, which
  // OnCommand maps back to (2007 - 2000) / 2 = 3.
  r.value = Child(WC_BUTTONA, label.c_str(), BS_CHECKBOX | BS_PUSHLIKE | BS_LEFT | BS_NOTIFY | WS_TABSTOP,
                  kFirstRowId + 2 * row + 1);
  rows_.push_back(r);
  Layout();
  return row;
}

int COptionTree::AddItem(int group, OptionKind kind, const std::string& label, const std::string& help) {
  int row = int(rows_.size());
  Row r = NewRow(kind, group, help);
  const int labelId = kFirstRowId + 2 * row, valueId = labelId + 1;
  r.label = Child(WC_STATICA, label.c_str(), SS_LEFT | SS_NOTIFY | SS_ENDELLIPSIS, labelId);
  const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
  switch (kind) {
    case OptionKind::Check:
      r.value = Child(WC_BUTTONA, "", BS_AUTOCHECKBOX | BS_NOTIFY | WS_TABSTOP, valueId);
      break;
    case OptionKind::Choice:
      r.value = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, valueId);
      break;
    case OptionKind::Number:
      r.value = Child(WC_EDITA, "", edit | ES_NUMBER, valueId, WS_EX_CLIENTEDGE);
      // UDS_SETBUDDYINT makes the spin control write its position into the edit as text, so
      // GetText reads the number.
      r.spin = Child(UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0);
      SendMessageA(r.spin, UDM_SETBUDDY, WPARAM(r.value), 0);
      break;
    case OptionKind::Text: r.value = Child(WC_EDITA, "", edit, valueId, WS_EX_CLIENTEDGE); break;
    case OptionKind::Password: r.value = Child(WC_EDITA, "", edit | ES_PASSWORD, valueId, WS_EX_CLIENTEDGE); break;
    case OptionKind::HotKey: r.value = Child(HOTKEY_CLASSA, "", WS_TABSTOP, valueId, WS_EX_CLIENTEDGE); break;
    case OptionKind::File:
    case OptionKind::Icon:
      r.value = Child(WC_EDITA, "", edit, valueId, WS_EX_CLIENTEDGE);
      if (kind == OptionKind::Icon)
        r.index = Child(WC_EDITA, "", edit | ES_NUMBER, kFirstExtraId + 2 * row + 1, WS_EX_CLIENTEDGE);
      r.browse = Child(WC_BUTTONA, "...", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, kFirstExtraId + 2 * row);
      break;
    case OptionKind::Info: r.value = Child(WC_STATICA, kInfoText, SS_LEFT | SS_NOTIFY, valueId); break;
    case OptionKind::Group: break;
  }
  rows_.push_back(r);
  Layout();
  return row;
}

void COptionTree::SetChoices(int row, std::initializer_list<const char*> texts) {
  if (!Valid(row)) return;
  for (const char* text : texts) SendMessageA(rows_[row].value, CB_ADDSTRING, 0, LPARAM(text));
}

void COptionTree::SetFilter(int row, const std::string& filter) {
  if (Valid(row)) rows_[row].filter = filter;
}

void COptionTree::SetRange(int row, int low, int high) {
  if (Valid(row) && rows_[row].spin) SendMessageA(rows_[row].spin, UDM_SETRANGE32, WPARAM(low), LPARAM(high));
}

bool COptionTree::Shown(int row) const {
  // Walks up through the parents. The row is shown only if neither it nor any ancestor is hidden
  // and every ancestor is open; the row's own open state doesn't count.
  for (int r = row; Valid(r); r = rows_[r].parent) {
    if (rows_[r].hidden) return false;
    if (r != row && !rows_[r].open) return false;
  }
  return true;
}

void COptionTree::Expand(int group, bool open) {
  if (!Valid(group) || rows_[group].kind != OptionKind::Group) return;
  // onExpanding is asked only when a closed group is opening; a false keeps it closed, and the
  // button's check state is set to match.
  if (open && !rows_[group].open && onExpanding && !onExpanding(group)) open = false;
  rows_[group].open = open;
  SendMessageA(rows_[group].value, BM_SETCHECK, open ? BST_CHECKED : BST_UNCHECKED, 0);
  Layout();
}

void COptionTree::SetRowHidden(int row, bool hidden) {
  if (!Valid(row) || rows_[row].hidden == hidden) return;
  rows_[row].hidden = hidden;
  Layout();
}

void COptionTree::Layout() {
  if (!hwnd()) return;
  RECT client{};
  GetClientRect(hwnd(), &client);
  const int width = client.right;
  // The divider is kept kMinColumn away from both sides, e.g. divider_ 300 in a client 250 wide
  // gives 234.
  const int divider = std::max(kMinColumn, std::min(divider_, width - kMinColumn));
  int y = 0;
  for (int i = 0; i < int(rows_.size()); ++i) {
    Row& r = rows_[i];
    const bool shown = Shown(i);
    // y advances only for shown rows, so hidden rows take no space; top is that offset less the
    // scroll position.
    const int top = y - scroll_;
    const int x = kMargin + r.depth * kIndent;
    if (shown) {
      if (r.kind == OptionKind::Group) {
        MoveWindow(r.value, x, top + 1, std::max(width - x - kMargin, 10), kRowHeight - 2, FALSE);
      } else {
        MoveWindow(r.label, x, top + 4, std::max(divider - x - kMargin, 10), kRowHeight - 6, FALSE);
        // The browse button and the icon index take the right end of the value column.
        int right = divider + std::max(width - divider - kMargin, 10);
        if (r.browse) {
          right -= kBrowseWidth;
          MoveWindow(r.browse, right, top + 1, kBrowseWidth, kRowHeight - 2, FALSE);
          right -= kGap;
        }
        if (r.index) {
          right -= kIndexWidth;
          MoveWindow(r.index, right, top + 1, kIndexWidth, kRowHeight - 2, FALSE);
          right -= kGap;
        }
        // A drop-down list's window height includes its list, so Choice rows get 160 pixels.
        const int valueHeight = r.kind == OptionKind::Choice ? 160 : kRowHeight - 2;
        MoveWindow(r.value, divider, top + 1, std::max(right - divider, 10), valueHeight, FALSE);
        if (r.spin) SendMessageA(r.spin, UDM_SETBUDDY, WPARAM(r.value), 0);  // back to the edit's right end
      }
      y += kRowHeight;
    }
    // Every control of every row is shown or hidden on each pass; SW_SHOWNA shows without
    // activating.
    for (HWND w : {r.label, r.value, r.spin, r.index, r.browse})
      if (w) ShowWindow(w, shown ? SW_SHOWNA : SW_HIDE);
  }
  contentHeight_ = y;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMax = std::max(y - 1, 0);
  si.nPage = UINT(client.bottom);
  si.nPos = scroll_;
  SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
  // After rows close or the client grows, scroll_ can lie past the end. Scroll clamps it and lays
  // out again, and that inner Layout repaints, so this call returns.
  const int maxScroll = std::max(0, y - int(client.bottom));
  if (scroll_ > maxScroll) {
    Scroll(maxScroll);
    return;
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void COptionTree::Scroll(int pos) {
  RECT client{};
  GetClientRect(hwnd(), &client);
  // The range is 0 to contentHeight_ less the client height. When the content is shorter than the
  // client, that bound is negative and the outer 0 wins.
  pos = std::max(0, std::min(pos, contentHeight_ - int(client.bottom)));
  if (pos == scroll_) return;
  scroll_ = pos;
  Layout();
}

int COptionTree::RowOf(HWND child) const {
  // A null child matches nothing and gives -1, which ShowHelp ignores.
  for (int i = 0; i < int(rows_.size()); ++i)
    if (child && (rows_[i].label == child || rows_[i].value == child || rows_[i].spin == child ||
                  rows_[i].index == child || rows_[i].browse == child))
      return i;
  return -1;
}

void COptionTree::ShowHelp(int row) {
  if (Valid(row) && info_) SetWindowTextA(info_, rows_[row].help.c_str());
}

void COptionTree::ScrollTo(int row) {
  int y = 0;
  // The row's top is the sum of the shown rows above it. Scrolling goes only as far as needed to
  // bring the whole row into view at the top or bottom edge.
  for (int i = 0; i < row; ++i)
    if (Shown(i)) y += kRowHeight;
  RECT client{};
  GetClientRect(hwnd(), &client);
  if (y < scroll_) Scroll(y);
  else if (y + kRowHeight > scroll_ + client.bottom) Scroll(y + kRowHeight - client.bottom);
}

void COptionTree::Select(int row) {
  if (!Valid(row)) return;
  ScrollTo(row);
  ShowHelp(row);
  SetFocus(rows_[row].value);
}

// ---- Browsing -----------------------------------------------------------------------------------

void COptionTree::Browse(int row) {
  const bool chosen = rows_[row].kind == OptionKind::Icon ? BrowseIcon(row) : BrowseFile(row, rows_[row].filter);
  if (chosen) SetFocus(rows_[row].value);
}

// The common file dialog over the row's file name; the chosen path replaces it.
bool COptionTree::BrowseFile(int row, const std::string& filter) {
  // The '|' separators become the NULs that lpstrFilter expects, and the extra NUL ends the list,
  // e.g. "All files|*.*|" becomes "All files", "*.*", then an empty entry.
  std::string types = filter.empty() ? std::string("All files|*.*|") : filter;
  for (char& c : types)
    if (c == '|') c = '\0';
  types += '\0';  // the list ends with an empty entry
  char file[MAX_PATH] = "";
  // The row's current text preloads the dialog, cut to MAX_PATH.
  lstrcpynA(file, GetText(row).c_str(), sizeof(file));
  char title[128] = "";
  GetWindowTextA(rows_[row].label, title, sizeof(title));
  const std::string extension = DefaultExtension(filter);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetAncestor(hwnd(), GA_ROOT);
  ofn.lpstrFilter = types.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // Bound on first use, so comdlg32 is loaded only when a file is browsed for; if the function
  // can't be found, that is logged and browsing ends.
  auto openFileName = LateBound<GetOpenFileNameFn>("comdlg32.dll", "GetOpenFileNameA");
  if (!openFileName) {
    pldLog(1, "COptionTree::BrowseFile: No file dialog, error=%d", int(GetLastError()));
    return false;
  }
  // A cancel or a dialog failure leaves the row's text unchanged.
  if (!openFileName(&ofn)) return false;
  SetText(row, file);
  return true;
}

// The shell's icon picker over the row's file (the program's own icons when it has none); where
// the shell has no working one, the file dialog picks the file and the index is typed.
bool COptionTree::BrowseIcon(int row) {
  PickIconDlgFn pick = g_iconPickerMissing ? nullptr : ShellIconPicker();
  if (!pick) return BrowseFile(row, kIconFilter);
  std::string file = GetText(row);
  // An empty row opens the picker on this program's own file.
  if (file.empty()) {
    char own[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, own, sizeof(own));
    file = own;
  }
  int index = GetIconIndex(row);
  char chosen[MAX_PATH] = "";
  HWND owner = GetAncestor(hwnd(), GA_ROOT);
  int answer;
  // The high bit of GetVersion marks Windows 9x, where the picker takes ANSI. On NT the path goes
  // through a wide buffer and is converted back through the ANSI code page only when something was
  // chosen.
  if (GetVersion() & 0x80000000) {
    lstrcpynA(chosen, file.c_str(), sizeof(chosen));
    answer = pick(owner, chosen, MAX_PATH, &index);
  } else {
    WCHAR wide[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    answer = pick(owner, wide, MAX_PATH, &index);
    if (answer > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, chosen, sizeof(chosen), nullptr, nullptr);
  }
  // A stub shows nothing, so the file dialog opens straight away, and the flag keeps later browses
  // off the picker.
  if (answer < 0) {
    g_iconPickerMissing = true;
    return BrowseFile(row, kIconFilter);
  }
  if (answer == 0) return false;
  char expanded[MAX_PATH] = "";
  // The stored path has environment variables expanded; the raw path is kept when expansion fails
  // or yields nothing.
  if (!ExpandEnvironmentStringsA(chosen, expanded, sizeof(expanded)) || !expanded[0]) lstrcpynA(expanded, chosen, sizeof(expanded));
  SetText(row, expanded);
  SetIconIndex(row, index);
  return true;
}

void COptionTree::OnCommand(WORD id, WORD code) {
  // At or above kFirstExtraId an even offset is a browse button and an odd one an icon index, e.g.
  // 12007 is row 3's index. Row ids therefore stay below this.
  if (id >= kFirstExtraId) {  // a browse button or an icon index
    const int row = (id - kFirstExtraId) / 2;
    if (!Valid(row)) return;
    const bool browse = (id - kFirstExtraId) % 2 == 0;
    if (browse && code == BN_CLICKED) {
      Browse(row);
    } else if (code == BN_SETFOCUS || code == EN_SETFOCUS) {
      ScrollTo(row);
      ShowHelp(row);
    }
    return;
  }
  // Ids below kFirstRowId give -1 and are ignored; a row's label and value ids both divide down to
  // that row.
  int row = id >= kFirstRowId ? (id - kFirstRowId) / 2 : -1;
  if (!Valid(row)) return;
  const Row& r = rows_[row];
  switch (code) {
    case BN_CLICKED:  // also STN_CLICKED of the labels and the information text
      if (r.kind == OptionKind::Group) Expand(row, !r.open);
      else Select(row);
      break;
    case BN_SETFOCUS:
    case EN_SETFOCUS:
    case CBN_SETFOCUS:
      Select(row);
      break;
    // Only Text, Password and Number rows report an edit as done when they lose focus; File and
    // Icon edits do not.
    case EN_KILLFOCUS:
      if (onEditDone && (r.kind == OptionKind::Text || r.kind == OptionKind::Password || r.kind == OptionKind::Number))
        onEditDone(row);
      break;
    default: break;
  }
}

LRESULT COptionTree::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp)); return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_VSCROLL: {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd(), SB_VERT, &si);
      int pos = scroll_;
      switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= kRowHeight; break;
        case SB_LINEDOWN: pos += kRowHeight; break;
        case SB_PAGEUP: pos -= int(si.nPage); break;
        case SB_PAGEDOWN: pos += int(si.nPage); break;
        case SB_THUMBTRACK:
        // nTrackPos holds the 32-bit thumb position, which the message's own 16-bit position can't
        // carry.
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = 0; break;
        // SB_BOTTOM asks for the whole content height; Scroll clamps it to the last full page.
        case SB_BOTTOM: pos = contentHeight_; break;
      }
      Scroll(pos);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Each wheel notch scrolls three rows. The integer division drops partial notches, e.g. a
      // delta of 60 scrolls nothing.
      Scroll(scroll_ - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3 * kRowHeight);
      return 0;
    case WM_PARENTNOTIFY:
      // A click on a control that tells nothing itself (the hotkey control): its help.
      if (LOWORD(wp) == WM_LBUTTONDOWN) {
        // The point is in this window's client coordinates; a visible child under it that belongs
        // to a row gives that row's help.
        POINT at{short(LOWORD(lp)), short(HIWORD(lp))};
        ShowHelp(RowOf(ChildWindowFromPointEx(hwnd(), at, CWP_SKIPINVISIBLE)));
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      // Labels and the information text draw with a transparent background on the window-color
      // brush, matching the tree.
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return LRESULT(GetSysColorBrush(COLOR_WINDOW));
  }
  return Default(msg, wp, lp);
}

// ---- Values -------------------------------------------------------------------------------------

bool COptionTree::GetCheck(int row) const {
  return Valid(row) && SendMessageA(rows_[row].value, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void COptionTree::SetCheck(int row, bool on) {
  if (Valid(row)) SendMessageA(rows_[row].value, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

int COptionTree::GetChoice(int row) const {
  return Valid(row) ? int(SendMessageA(rows_[row].value, CB_GETCURSEL, 0, 0)) : -1;
}

void COptionTree::SetChoice(int row, int index) {
  if (Valid(row)) SendMessageA(rows_[row].value, CB_SETCURSEL, WPARAM(index), 0);
}

std::string COptionTree::GetText(int row) const {
  if (!Valid(row)) return std::string();
  int length = GetWindowTextLengthA(rows_[row].value);
  // The buffer has room for the terminator; it is trimmed to what GetWindowTextA copied, so an
  // empty control gives an empty string.
  std::string text(size_t(length) + 1, '\0');
  text.resize(size_t(GetWindowTextA(rows_[row].value, &text[0], length + 1)));
  return text;
}

void COptionTree::SetText(int row, const std::string& text) {
  if (Valid(row)) SetWindowTextA(rows_[row].value, text.c_str());
}

int COptionTree::GetIconIndex(int row) const {
  if (!Valid(row) || !rows_[row].index) return 0;
  char text[16] = "";
  GetWindowTextA(rows_[row].index, text, sizeof(text));
  // atoi gives 0 for empty or non-numeric text; rows without an index edit also read 0.
  return atoi(text);
}

void COptionTree::SetIconIndex(int row, int index) {
  if (Valid(row) && rows_[row].index) SetWindowTextA(rows_[row].index, std::to_string(index).c_str());
}

WORD COptionTree::GetHotKey(int row) const {
  return Valid(row) ? WORD(SendMessageA(rows_[row].value, HKM_GETHOTKEY, 0, 0)) : 0;
}

void COptionTree::SetHotKey(int row, WORD value) {
  if (Valid(row)) SendMessageA(rows_[row].value, HKM_SETHOTKEY, value, 0);
}
