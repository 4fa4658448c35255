#include "PLProgress.h"
#include "plDebug.h"
#include "../resources/resource.h"

namespace {

constexpr UINT_PTR kSettleTimer = 10000;  // fires once a switch is over
constexpr UINT kSettleMs = 100;
constexpr UINT kIconWaitMs = 100;         // a window that does not answer this fast gets its class icon
constexpr DWORD kPaintIntervalMs = 50;    // repaints while a switch keeps the thread busy
constexpr UINT kSmallIcon2 = 2;           // ICON_SMALL2: the small icon the system made from the big one

// Fixed images of the list, in this order: the four row states, then the expand and collapse
// glyphs of rows with children, then the icon of windows that have none.
constexpr UINT kFixedIcons[] = {IDI_ROW_PENDING, IDI_ROW_IN_PROGRESS, IDI_ROW_COMPLETE, IDI_ROW_FAILED,
                                IDI_ROW_EXPAND,  IDI_ROW_COLLAPSE};
constexpr int kExpandImage = 4;
constexpr int kCollapseImage = 5;
constexpr int kDefaultWindowImage = 6;
constexpr int kFixedImages = 7;

const char* StateText(RowState s) {
  switch (s) {
    case RowState::Pending: return "Pending";
    case RowState::InProgress: return "In Progress";
    case RowState::Complete: return "Complete";
    case RowState::Failed: return "FAILED";
  }
  return "";
}

COLORREF StateColour(RowState s) {
  switch (s) {
    case RowState::InProgress: return RGB(0xE6, 0xAF, 0x19);
    case RowState::Complete: return RGB(0, 0x7A, 0);
    case RowState::Failed: return RGB(0x7A, 0, 0);
    default: return CLR_DEFAULT;
  }
}

std::string Numbered(const char* format, int n) {
  char text[128];
  wsprintfA(text, format, n);
  return text;
}

}  // namespace

bool CPLProgress::Create(HWND owner) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  if (CreateModeless(owner, IDD_SWITCH_PROGRESS)) return true;
  pldLog(1, "CPLMain::OnCreate: Failed to create the switch progress dialog, error=%d", int(GetLastError()));
  return false;
}

BOOL CPLProgress::OnInitDialog() {
  HICON appIcon = LoadIconA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, LPARAM(appIcon));
  SendMessageA(hwnd(), WM_SETICON, ICON_BIG, LPARAM(appIcon));
  list_ = Item(IDC_PROGRESS_LIST);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
  images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, kFixedImages, 16);
  for (UINT id : kFixedIcons) {
    HICON icon = HICON(LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
    ImageList_AddIcon(images_, icon);
    if (icon) DestroyIcon(icon);
  }
  ImageList_AddIcon(images_, LoadIconA(nullptr, IDI_APPLICATION));
  if (ImageList_GetImageCount(images_) != kFixedImages) pldLog(1, "CPLProgress: Failed to load the row icons");
  ListView_SetImageList(list_, images_, LVSIL_SMALL);
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.fmt = LVCFMT_LEFT;
  col.cx = 225;
  col.pszText = const_cast<char*>("Operation");
  SendMessageA(list_, LVM_INSERTCOLUMNA, 0, LPARAM(&col));
  col.fmt = LVCFMT_CENTER;
  col.cx = 75;
  col.pszText = const_cast<char*>("Status");
  SendMessageA(list_, LVM_INSERTCOLUMNA, 1, LPARAM(&col));
  return TRUE;
}

// ---- Switch lifecycle ---------------------------------------------------------------------------

void CPLProgress::BeginSwitch(int source, int target, bool screenSettings) {
  if (!hwnd()) return;
  const GlobalSettings& g = settings_.global;
  KillTimer(hwnd(), kSettleTimer);
  showRequested_ = false;
  CheckDlgButton(hwnd(), IDC_PROGRESS_ONLY_ERRORS, g.enableSwitchProgBar ? BST_UNCHECKED : BST_CHECKED);
  if (g.enableSwitchProgBar)
    Reveal();
  else
    ShowWindow(hwnd(), SW_HIDE);
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  SetWindowTextA(hwnd(), Numbered("Plurana - Switching to Desktop %u", target + 1).c_str());
  rows_.clear();
  ListView_DeleteAllItems(list_);
  ImageList_SetImageCount(images_, kFixedImages);
  SetProgress(0, 0);
  SetInformationText("Plurana is saving the current desktops settings and loading the new desktops settings.");
  SetStatusText("Saving Resolution");

  auto windows = [&](int d) { return CDeskModel::ValidSlot(d) ? model_.GetWindowCount(d) : 0; };
  AddRow(0, Numbered("Hide Desktop %u", source + 1), nullptr, ROW_HIDE_DESKTOP);
  if (screenSettings) AddRow(ROW_HIDE_DESKTOP, "Save Resolution", nullptr, ROW_SAVE_RESOLUTION);
  if (g.enableDesktopIcons) AddRow(ROW_HIDE_DESKTOP, "Save Desktop Icons", nullptr, ROW_SAVE_ICONS);
  if (g.enableWallpaper) AddRow(ROW_HIDE_DESKTOP, "Save Desktop Wallpaper", nullptr, ROW_SAVE_WALLPAPER);
  AddRow(ROW_HIDE_DESKTOP, Numbered("Hide Windows (%u)", windows(source)), nullptr, ROW_HIDE_WINDOWS);
  AddRow(0, Numbered("Show Desktop %u", target + 1), nullptr, ROW_SHOW_DESKTOP);
  if (g.enableWallpaper) AddRow(ROW_SHOW_DESKTOP, "Set Desktop Wallpaper", nullptr, ROW_SET_WALLPAPER);
  if (screenSettings) AddRow(ROW_SHOW_DESKTOP, "Set Resolution", nullptr, ROW_SET_RESOLUTION);
  if (g.enableDesktopIcons) AddRow(ROW_SHOW_DESKTOP, "Restore Desktop Icons", nullptr, ROW_RESTORE_ICONS);
  AddRow(ROW_SHOW_DESKTOP, Numbered("Show Windows (%u)", windows(target)), nullptr, ROW_SHOW_WINDOWS);
  Repaint(true);
}

void CPLProgress::EndSwitch() {
  if (hwnd()) SetTimer(hwnd(), kSettleTimer, kSettleMs, nullptr);
}

void CPLProgress::StoreChoice() {
  settings_.global.enableSwitchProgBar = IsDlgButtonChecked(hwnd(), IDC_PROGRESS_ONLY_ERRORS) != BST_CHECKED;
}

BOOL CPLProgress::OnCommand(WORD id, WORD, HWND) {
  if (id == IDOK) StoreChoice();
  if (id == IDOK || id == IDCANCEL) {
    ShowWindow(hwnd(), SW_HIDE);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CPLProgress::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kSettleTimer) {
    KillTimer(hwnd(), kSettleTimer);
    if (showRequested_)
      Reveal();
    else
      ShowWindow(hwnd(), SW_HIDE);
    StoreChoice();
    SetStatusText("Completed");
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->hwndFrom == list_ && list_) {
    auto* header = reinterpret_cast<NMHDR*>(lp);
    if (header->code == NM_CUSTOMDRAW) {
      SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lp)));
      return TRUE;
    }
    if (header->code == NM_CLICK) {  // a click on a row with children opens or closes it
      LVITEMA item{};
      item.mask = LVIF_PARAM;
      item.iItem = reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem;
      int i = item.iItem >= 0 && SendMessageA(list_, LVM_GETITEMA, 0, LPARAM(&item)) ? Find(int(item.lParam)) : -1;
      if (i >= 0 && HasChildren(i)) SetExpanded(i, !rows_[i].expanded);
      return TRUE;
    }
  }
  return CDialog::OnMessage(msg, wp, lp);
}

LRESULT CPLProgress::OnCustomDraw(NMLVCUSTOMDRAW* cd) const {
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  int i = Find(int(cd->nmcd.lItemlParam));
  if (i < 0 || rows_[i].state == RowState::Pending) return CDRF_DODEFAULT;
  cd->clrText = StateColour(rows_[i].state);
  cd->clrTextBk = RGB(255, 255, 255);
  return CDRF_NEWFONT;
}

// ---- Texts and the progress bar -----------------------------------------------------------------

void CPLProgress::SetInformationText(const char* text) {
  if (hwnd()) SetDlgItemTextA(hwnd(), IDC_PROGRESS_INFO, text ? text : "");
}

void CPLProgress::SetStatusText(const char* text) {
  if (hwnd()) SetDlgItemTextA(hwnd(), IDC_PROGRESS_STATUS, text ? text : "");
}

void CPLProgress::SetProgress(int range, int position) {
  if (!hwnd()) return;
  SendDlgItemMessageA(hwnd(), IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, range);
  SendDlgItemMessageA(hwnd(), IDC_PROGRESS_BAR, PBM_SETPOS, position, 0);
  Repaint(false);
}

void CPLProgress::StepProgress(int count) {
  if (!hwnd()) return;
  SendDlgItemMessageA(hwnd(), IDC_PROGRESS_BAR, PBM_DELTAPOS, count, 0);
  Repaint(false);
}

void CPLProgress::Reveal() {
  if (!IsWindowVisible(hwnd())) ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
  FetchWindowIcons();
  if (listStale_) {
    listStale_ = false;
    Rebuild();
  }
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Repaint(true);
}

// The switch keeps the thread from its message loop: paint what changed now and then.
void CPLProgress::Repaint(bool now) {
  if (!IsWindowVisible(hwnd())) return;
  DWORD tick = GetTickCount();
  if (!now && tick - lastPaint_ < kPaintIntervalMs) return;
  RedrawWindow(hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  lastPaint_ = tick;
}

// ---- Rows ---------------------------------------------------------------------------------------

HICON CPLProgress::SmallIconOf(HWND w) {
  for (UINT kind : {UINT(ICON_SMALL), kSmallIcon2, UINT(ICON_BIG)}) {
    DWORD_PTR icon = 0;
    if (!SendMessageTimeoutA(w, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kIconWaitMs, &icon)) break;
    if (icon) return HICON(icon);
  }
  if (HICON icon = HICON(GetClassLongPtrA(w, GCLP_HICONSM))) return icon;
  return HICON(GetClassLongPtrA(w, GCLP_HICON));
}

// Asking another process for its icon is a round trip per window: while the dialog is hidden (a
// clean switch, with only-on-error set) the icons are left until it shows.
void CPLProgress::AddWindowRow(int row, HWND w, const std::string& label) {
  if (!hwnd()) return;
  bool visible = IsWindowVisible(hwnd()) != FALSE;
  AddRow(row - row % 10000, label, visible ? SmallIconOf(w) : nullptr, row);
  int i = Find(row);
  if (!visible && i >= 0) rows_[i].window = w;
}

void CPLProgress::FetchWindowIcons() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    if (!r.window) continue;
    HWND w = r.window;
    r.window = nullptr;
    if (HICON icon = IsWindow(w) ? SmallIconOf(w) : nullptr) {
      r.image = ImageList_AddIcon(images_, icon);
      if (r.image < 0) r.image = kDefaultWindowImage;
      UpdateItem(int(i));
    }
  }
}

int CPLProgress::Find(int id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return int(i);
  return -1;
}

// Rows are kept in display order: each row's descendants follow it, one level deeper.
bool CPLProgress::HasChildren(int index) const {
  return size_t(index + 1) < rows_.size() && rows_[index + 1].depth > rows_[index].depth;
}

bool CPLProgress::IsShown(int index) const {
  int depth = rows_[index].depth;
  for (int j = index - 1; j >= 0 && depth > 0; --j) {
    if (rows_[j].depth >= depth) continue;
    if (!rows_[j].expanded) return false;  // an ancestor
    depth = rows_[j].depth;
  }
  return true;
}

int CPLProgress::ListIndex(int index) const {
  int n = 0, collapsedDepth = -1;
  for (int j = 0; j < index; ++j) {
    if (collapsedDepth >= 0 && rows_[j].depth > collapsedDepth) continue;  // inside a closed row
    collapsedDepth = rows_[j].expanded ? -1 : rows_[j].depth;
    ++n;
  }
  return n;
}

int CPLProgress::LastDescendant(int index) const {
  int last = index;
  while (size_t(last + 1) < rows_.size() && rows_[last + 1].depth > rows_[index].depth) ++last;
  return last;
}

void CPLProgress::AddRow(int parent, const std::string& label, HICON icon, int id) {
  if (!hwnd()) return;
  if (Find(id) >= 0) {
    SetRowLabel(id, label);
    return;
  }
  int at = int(rows_.size());
  int p = parent ? Find(parent) : -1;
  if (p >= 0)
    at = LastDescendant(p) + 1;
  else
    parent = 0;  // an unknown parent makes a group
  int image = I_IMAGENONE;
  if (icon) {
    image = ImageList_AddIcon(images_, icon);
    if (image < 0) image = kDefaultWindowImage;  // another process's icon that cannot be copied
  }
  int depth = p >= 0 ? rows_[p].depth + 1 : 0;
  rows_.insert(rows_.begin() + at, Row{id, parent, depth, label, image, RowState::Pending, false, nullptr});
  if (IsShown(at)) InsertItem(at, ListIndex(at));
  if (p >= 0) UpdateItem(p);  // it may have got its expand glyph
  Repaint(false);
}

void CPLProgress::SetRowLabel(int id, const std::string& label) {
  int i = Find(id);
  if (i < 0) return;
  rows_[i].label = label;
  UpdateItem(i);
  Repaint(false);
}

bool CPLProgress::SetRowState(int id, RowState state) {
  int i = Find(id);
  if (i < 0) return false;
  if (rows_[i].state == state) return true;
  rows_[i].state = state;
  if (state == RowState::InProgress) {
    SetExpanded(i, true);
    if (!Deferred() && IsShown(i)) ListView_EnsureVisible(list_, ListIndex(i), FALSE);
  } else if (state != RowState::Pending) {
    SetExpanded(i, false);
  }
  UpdateItem(i);
  if (state == RowState::Failed) {
    showRequested_ = true;
    if (IsDlgButtonChecked(hwnd(), IDC_PROGRESS_ONLY_ERRORS) == BST_CHECKED) Reveal();
  }
  Repaint(state == RowState::Failed);
  return true;
}

void CPLProgress::SetExpanded(int index, bool expanded) {
  if (rows_[index].expanded == expanded) return;
  rows_[index].expanded = expanded;
  if (HasChildren(index) && IsShown(index)) Rebuild();
}

void CPLProgress::Rebuild() {
  if (Deferred()) return;
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list_);
  int pos = 0;
  for (int i = 0; i < int(rows_.size()); ++i)
    if (IsShown(i)) InsertItem(i, pos++);
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

// While the dialog is hidden (only shown on an error) the list is only brought up to date when it
// shows: a clean switch then costs no list-view work at all.
bool CPLProgress::Deferred() {
  if (IsWindowVisible(hwnd())) return false;
  listStale_ = true;
  return true;
}

void CPLProgress::InsertItem(int index, int pos) {
  if (Deferred()) return;
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = pos;
  item.lParam = rows_[index].id;
  SendMessageA(list_, LVM_INSERTITEMA, 0, LPARAM(&item));
  WriteItem(index, pos);
}

void CPLProgress::UpdateItem(int index) {
  if (Deferred()) return;
  if (IsShown(index)) WriteItem(index, ListIndex(index));
}

void CPLProgress::WriteItem(int index, int pos) {
  const Row& row = rows_[index];
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT;
  item.iItem = pos;
  item.iIndent = row.depth;
  item.pszText = const_cast<char*>(row.label.c_str());
  item.iImage = HasChildren(index) ? (row.expanded ? kCollapseImage : kExpandImage) : row.image;
  SendMessageA(list_, LVM_SETITEMA, 0, LPARAM(&item));
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iSubItem = 1;
  item.pszText = const_cast<char*>(StateText(row.state));
  item.iImage = int(row.state);
  SendMessageA(list_, LVM_SETITEMA, 0, LPARAM(&item));
  ListView_RedrawItems(list_, item.iItem, item.iItem);
}
