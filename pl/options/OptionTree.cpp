#include "OptionTree.h"
#include <commctrl.h>
#include <algorithm>

namespace {

constexpr int kRowHeight = 22;
constexpr int kIndent = 14;
constexpr int kMargin = 4;
constexpr int kMinColumn = 16;  // the divider stays this far from either side
constexpr char kClass[] = "PLOptionTree";
constexpr char kInfoText[] = "Click here, see Info, below";

}  // namespace

bool COptionTree::CreateTree(HWND parent, int id, const RECT& place, HFONT font, HWND infoPane) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterWindowClass(kClass);
  font_ = font;
  info_ = infoPane;
  return Create(kClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPCHILDREN,
                WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, parent, place.left, place.top, place.right - place.left,
                place.bottom - place.top, reinterpret_cast<HMENU>(INT_PTR(id))) != nullptr;
}

void COptionTree::Move(const RECT& place) {
  MoveWindow(hwnd(), place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

HWND COptionTree::Child(const char* cls, const char* text, DWORD style, int id, DWORD exStyle) {
  HWND w = CreateWindowExA(exStyle, cls, text, WS_CHILD | style, 0, 0, 10, 10, hwnd(),
                           reinterpret_cast<HMENU>(INT_PTR(id)), ModuleInstance(), nullptr);
  if (w && font_) SendMessageA(w, WM_SETFONT, WPARAM(font_), FALSE);
  return w;
}

COptionTree::Row COptionTree::NewRow(OptionKind kind, int parent, const std::string& help) const {
  Row r;
  r.kind = kind;
  r.parent = parent;
  r.depth = Valid(parent) ? rows_[parent].depth + 1 : 0;
  r.help = help;
  return r;
}

int COptionTree::AddGroup(int parent, const std::string& label, const std::string& help) {
  int row = int(rows_.size());
  Row r = NewRow(OptionKind::Group, parent, help);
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
      r.spin = Child(UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0);
      SendMessageA(r.spin, UDM_SETBUDDY, WPARAM(r.value), 0);
      break;
    case OptionKind::Text: r.value = Child(WC_EDITA, "", edit, valueId, WS_EX_CLIENTEDGE); break;
    case OptionKind::Password: r.value = Child(WC_EDITA, "", edit | ES_PASSWORD, valueId, WS_EX_CLIENTEDGE); break;
    case OptionKind::HotKey: r.value = Child(HOTKEY_CLASSA, "", WS_TABSTOP, valueId, WS_EX_CLIENTEDGE); break;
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

void COptionTree::SetRange(int row, int low, int high) {
  if (Valid(row) && rows_[row].spin) SendMessageA(rows_[row].spin, UDM_SETRANGE32, WPARAM(low), LPARAM(high));
}

bool COptionTree::Shown(int row) const {
  for (int r = row; Valid(r); r = rows_[r].parent) {
    if (rows_[r].hidden) return false;
    if (r != row && !rows_[r].open) return false;
  }
  return true;
}

void COptionTree::Expand(int group, bool open) {
  if (!Valid(group) || rows_[group].kind != OptionKind::Group) return;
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
  const int divider = std::max(kMinColumn, std::min(divider_, width - kMinColumn));
  int y = 0;
  for (int i = 0; i < int(rows_.size()); ++i) {
    Row& r = rows_[i];
    const bool shown = Shown(i);
    const int top = y - scroll_;
    const int x = kMargin + r.depth * kIndent;
    if (shown) {
      if (r.kind == OptionKind::Group) {
        MoveWindow(r.value, x, top + 1, std::max(width - x - kMargin, 10), kRowHeight - 2, FALSE);
      } else {
        MoveWindow(r.label, x, top + 4, std::max(divider - x - kMargin, 10), kRowHeight - 6, FALSE);
        const int valueWidth = std::max(width - divider - kMargin, 10);
        const int valueHeight = r.kind == OptionKind::Choice ? 160 : kRowHeight - 2;
        MoveWindow(r.value, divider, top + 1, valueWidth, valueHeight, FALSE);
        if (r.spin) SendMessageA(r.spin, UDM_SETBUDDY, WPARAM(r.value), 0);  // back to the edit's right end
      }
      y += kRowHeight;
    }
    for (HWND w : {r.label, r.value, r.spin})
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
  pos = std::max(0, std::min(pos, contentHeight_ - int(client.bottom)));
  if (pos == scroll_) return;
  scroll_ = pos;
  Layout();
}

int COptionTree::RowOf(HWND child) const {
  for (int i = 0; i < int(rows_.size()); ++i)
    if (child && (rows_[i].label == child || rows_[i].value == child || rows_[i].spin == child)) return i;
  return -1;
}

void COptionTree::ShowHelp(int row) {
  if (Valid(row) && info_) SetWindowTextA(info_, rows_[row].help.c_str());
}

void COptionTree::Select(int row) {
  if (!Valid(row)) return;
  int y = 0;
  for (int i = 0; i < row; ++i)
    if (Shown(i)) y += kRowHeight;
  RECT client{};
  GetClientRect(hwnd(), &client);
  if (y < scroll_) Scroll(y);
  else if (y + kRowHeight > scroll_ + client.bottom) Scroll(y + kRowHeight - client.bottom);
  ShowHelp(row);
  SetFocus(rows_[row].value);
}

void COptionTree::OnCommand(WORD id, WORD code) {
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
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = 0; break;
        case SB_BOTTOM: pos = contentHeight_; break;
      }
      Scroll(pos);
      return 0;
    }
    case WM_MOUSEWHEEL:
      Scroll(scroll_ - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3 * kRowHeight);
      return 0;
    case WM_PARENTNOTIFY:
      // A click on a control that tells nothing itself (the hotkey control): its help.
      if (LOWORD(wp) == WM_LBUTTONDOWN) {
        POINT at{short(LOWORD(lp)), short(HIWORD(lp))};
        ShowHelp(RowOf(ChildWindowFromPointEx(hwnd(), at, CWP_SKIPINVISIBLE)));
      }
      return 0;
    case WM_CTLCOLORSTATIC:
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
  std::string text(size_t(length) + 1, '\0');
  text.resize(size_t(GetWindowTextA(rows_[row].value, &text[0], length + 1)));
  return text;
}

void COptionTree::SetText(int row, const std::string& text) {
  if (Valid(row)) SetWindowTextA(rows_[row].value, text.c_str());
}

WORD COptionTree::GetHotKey(int row) const {
  return Valid(row) ? WORD(SendMessageA(rows_[row].value, HKM_GETHOTKEY, 0, 0)) : 0;
}

void COptionTree::SetHotKey(int row, WORD value) {
  if (Valid(row)) SendMessageA(rows_[row].value, HKM_SETHOTKEY, value, 0);
}
