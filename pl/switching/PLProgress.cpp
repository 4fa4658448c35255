/*
 * Drives the modeless dialog that shows a desktop switch as a tree of operation rows with a
 * progress bar, status texts and a "only errors" choice. Rows live in rows_ in display order with
 * a depth; Flush turns them into shownIds_, the ids of rows not hidden inside a closed row, and
 * the owner-data list reads from shownIds_ through LVN_GETDISPINFO and custom draw. Every change
 * goes through Changed, which repaints at most every 250 ms or arms a timer. Window icons are
 * fetched asynchronously with WM_GETICON callbacks, which LiveDialogs guards against a destroyed
 * dialog. BeginSwitch builds the rows, SetRowState and the other setters update them, and
 * EndSwitch starts the settle timer that decides whether the dialog stays up.
 */
#include "PLProgress.h"
#include <algorithm>
#include <iterator>
#include "framework/Handles.h"
#include "plDebug.h"
#include "../resources/resource.h"

namespace {

constexpr UINT_PTR kSettleTimer = 10000;  // fires once a switch is over
constexpr UINT kSettleMs = 100;
constexpr UINT_PTR kFlushTimer = 10001;   // brings a stale list to the screen when the thread pumps
constexpr DWORD kPaintIntervalMs = 250;   // repaints while a switch keeps the thread busy
constexpr UINT kSmallIcon2 = 2;           // ICON_SMALL2: the small icon the system made from the big one
// A window's icon is asked in this order until one answers with an icon; then its class icons.
constexpr UINT kIconKinds[] = {ICON_SMALL, kSmallIcon2, ICON_BIG};

// Fixed images of the list, in this order: the four row states, then the expand and collapse
// glyphs of rows with children, then the icon of windows that have none.
constexpr UINT kFixedIcons[] = {IDI_ROW_PENDING, IDI_ROW_IN_PROGRESS, IDI_ROW_COMPLETE, IDI_ROW_FAILED,
                                IDI_ROW_EXPAND,  IDI_ROW_COLLAPSE};
// Image indexes into images_: the six kFixedIcons in order, then the stock application icon added
// after them, making seven fixed images; window icons added later get indexes from 7 up.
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

// Pending rows get CLR_DEFAULT, so OnCustomDraw leaves them in the list's own colours.
COLORREF StateColour(RowState s) {
  switch (s) {
    case RowState::InProgress: return RGB(0xE6, 0xAF, 0x19);
    case RowState::Complete: return RGB(0, 0x7A, 0);
    case RowState::Failed: return RGB(0x7A, 0, 0);
    default: return CLR_DEFAULT;
  }
}

// The result is cut at the 128-character buffer; callers pass short formats with one number.
std::string Numbered(const char* format, int n) {
  char text[128];
  wsprintfA(text, format, n);
  return text;
}

// Icon replies may arrive after a dialog object is gone: they find one only while it lives.
std::vector<CPLProgress*>& LiveDialogs() {
  // Each CPLProgress adds itself on construction and removes itself on destruction, so OnIconReply
  // can tell a live dialog from a stale pointer.
  static std::vector<CPLProgress*> live;
  return live;
}

}  // namespace

CPLProgress::CPLProgress(Settings& settings, const CDeskModel& model) : settings_(settings), model_(model) {
  LiveDialogs().push_back(this);
}

CPLProgress::~CPLProgress() {
  auto& live = LiveDialogs();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The common-control classes must be registered before the dialog template creates its list view
// and progress bar.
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
  // Room is made for the fixed images; the list grows by 16 as window icons are added.
  images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, kFixedImages, 16);
  for (UINT id : kFixedIcons) {
    UniqueIcon icon(HICON(LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0)));
    ImageList_AddIcon(images_, icon.get());
  }
  // The stock application icon becomes kDefaultWindowImage, shown for window rows until their own
  // icon arrives.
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
  return FALSE;  // created hidden: no focus, which would make it the active window
}

// ---- Switch lifecycle ---------------------------------------------------------------------------

void CPLProgress::BeginSwitch(int source, int target, bool screenSettings) {
  if (!hwnd()) return;
  const GlobalSettings& g = settings_.global;
  // Cancels a settle timer left by the previous switch, which would otherwise hide or re-show the
  // dialog in the middle of this one.
  KillTimer(hwnd(), kSettleTimer);
  showRequested_ = false;
  // The check box is the inverse of enableSwitchProgBar: checked means the dialog shows only when
  // a row fails.
  CheckDlgButton(hwnd(), IDC_PROGRESS_ONLY_ERRORS, g.enableSwitchProgBar ? BST_UNCHECKED : BST_CHECKED);
  if (g.enableSwitchProgBar)
    Reveal();
  else
    ShowWindow(hwnd(), SW_HIDE);
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  SetWindowTextA(hwnd(), Numbered("Plurana - Switching to Desktop %u", target + 1).c_str());
  rows_.clear();
  shownIds_.clear();
  ListView_SetItemCountEx(list_, 0, 0);
  revealId_ = 0;
  // Drops the window icons of the previous switch, keeping the seven fixed images, so image
  // indexes start over.
  ImageList_SetImageCount(images_, kFixedImages);
  SetProgress(0, 0);
  SetInformationText("Plurana is saving the current desktops settings and loading the new desktops settings.");
  SetStatusText("Saving Resolution");

  // An invalid slot counts as zero windows rather than asking the model.
  auto windows = [&](int d) { return CDeskModel::ValidSlot(d) ? model_.GetWindowCount(d) : 0; };
  // Top-level rows use parent 0; each child is inserted after its parent's last descendant, so
  // children appear in the order they are added here.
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
  Flush();
}

void CPLProgress::EndSwitch() {
  if (!hwnd()) return;
  Flush();
  // The dialog is not hidden at once: the settle timer gives late failures 100 ms to set
  // showRequested_ first.
  SetTimer(hwnd(), kSettleTimer, kSettleMs, nullptr);
}

void CPLProgress::StoreChoice() {
  // Checked means "only errors", so the stored flag is its inverse.
  settings_.global.enableSwitchProgBar = IsDlgButtonChecked(hwnd(), IDC_PROGRESS_ONLY_ERRORS) != BST_CHECKED;
}

BOOL CPLProgress::OnCommand(WORD id, WORD, HWND) {
  // Only OK keeps the check box choice; Cancel just hides the dialog, though the settle timer also
  // stores the choice after each switch.
  if (id == IDOK) StoreChoice();
  if (id == IDOK || id == IDCANCEL) {
    ShowWindow(hwnd(), SW_HIDE);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CPLProgress::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Fired by the timer Changed arms when a change came too soon after the last paint.
  if (msg == WM_TIMER && wp == kFlushTimer) {
    Flush();
    return TRUE;
  }
  if (msg == WM_TIMER && wp == kSettleTimer) {
    KillTimer(hwnd(), kSettleTimer);
    // A failure during the switch keeps the dialog up even when only errors are to be shown.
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
    if (header->code == LVN_GETDISPINFOA) {
      OnGetDispInfo(reinterpret_cast<NMLVDISPINFOA*>(lp));
      return TRUE;
    }
    if (header->code == NM_CUSTOMDRAW) {
      // A dialog procedure hands back a notify result through DWLP_MSGRESULT; returning TRUE makes
      // the system use it.
      SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lp)));
      return TRUE;
    }
    if (header->code == NM_CLICK) {  // a click on a row with children opens or closes it
      int pos = reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem;
      // The clicked position is a position in the visible list, so it is mapped through shownIds_
      // to a row index; a click on empty space gives -1.
      int i = pos >= 0 && size_t(pos) < shownIds_.size() ? Find(shownIds_[pos]) : -1;
      if (i >= 0 && HasChildren(i)) {
        SetExpanded(i, !rows_[i].expanded);
        Flush();
      }
      return TRUE;
    }
  }
  return CDialog::OnMessage(msg, wp, lp);
}

LRESULT CPLProgress::OnCustomDraw(NMLVCUSTOMDRAW* cd) const {
  // Asking for item notifications at prepaint is what makes the list send CDDS_ITEMPREPAINT for
  // each row.
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  size_t pos = cd->nmcd.dwItemSpec;
  int i = pos < shownIds_.size() ? Find(shownIds_[pos]) : -1;
  // CDRF_NEWFONT tells the list to use the changed text colours.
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
  // Both calls mark the list stale too, so a progress step also brings pending row changes to the
  // screen.
  SendDlgItemMessageA(hwnd(), IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, range);
  SendDlgItemMessageA(hwnd(), IDC_PROGRESS_BAR, PBM_SETPOS, position, 0);
  Changed();
}

void CPLProgress::StepProgress(int count) {
  if (!hwnd()) return;
  SendDlgItemMessageA(hwnd(), IDC_PROGRESS_BAR, PBM_DELTAPOS, count, 0);
  Changed();
}

void CPLProgress::Reveal() {
  if (!IsWindowVisible(hwnd())) {
    // Forces Flush to rebuild shownIds_, since Flush skips a hidden dialog and the list may not
    // match rows_.
    listStale_ = true;
    ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
  }
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Flush();
}

void CPLProgress::Changed() {
  listStale_ = true;
  if (!IsWindowVisible(hwnd())) return;  // brought up to date when it shows
  // The unsigned subtraction stays right when GetTickCount wraps. With the last paint 100 ms ago,
  // no flush happens; the timer fires 250 ms later if the thread pumps messages by then.
  if (GetTickCount() - lastPaint_ >= kPaintIntervalMs) {
    Flush();
  } else if (!flushArmed_) {
    flushArmed_ = true;  // for a thread that pumps again before the next change
    SetTimer(hwnd(), kFlushTimer, kPaintIntervalMs, nullptr);
  }
}

void CPLProgress::Flush() {
  if (!hwnd()) return;
  if (flushArmed_) {
    flushArmed_ = false;
    KillTimer(hwnd(), kFlushTimer);
  }
  // listStale_ stays set while hidden, so the rebuild happens on the next Flush after the dialog
  // shows.
  if (!IsWindowVisible(hwnd())) return;
  if (listStale_) {
    listStale_ = false;
    shownIds_.clear();
    // collapsedDepth is the depth of the last closed row seen, -1 while none. Depths 0 (closed),
    // 1, 1, 0 (open), 1 show the first, fourth and fifth rows: the two depth-1 rows are deeper
    // than 0 and skipped, and the open row resets it to -1.
    int reveal = -1, collapsedDepth = -1;
    for (const Row& row : rows_) {
      if (collapsedDepth >= 0 && row.depth > collapsedDepth) continue;  // inside a closed row
      collapsedDepth = row.expanded ? -1 : row.depth;
      if (row.id == revealId_) reveal = int(shownIds_.size());
      shownIds_.push_back(row.id);
    }
    // LVSICF_NOSCROLL keeps the scroll position while the row count changes.
    ListView_SetItemCountEx(list_, int(shownIds_.size()), LVSICF_NOSCROLL);
    if (reveal >= 0) ListView_EnsureVisible(list_, reveal, FALSE);
    revealId_ = 0;
    InvalidateRect(list_, nullptr, FALSE);
  }
  RedrawWindow(hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  lastPaint_ = GetTickCount();
}

// ---- Rows ---------------------------------------------------------------------------------------

void CPLProgress::AddWindowRow(int row, HWND w, const std::string& label) {
  if (!hwnd()) return;
  // The parent id is the row id rounded down to a multiple of 10000: row 20005 goes under row
  // 20000.
  AddRow(row - row % 10000, label, nullptr, row);
  int i = Find(row);
  // A new window for the row resets its image and icon request, so the next display asks the new
  // window for its icon.
  if (i >= 0 && rows_[i].window != w) {
    rows_[i].window = w;
    rows_[i].image = kDefaultWindowImage;
    rows_[i].iconAsked = 0;
  }
}

void CPLProgress::AskIcon(Row& row) {
  // iconAsked 0 means not yet asked; icons are asked only when the list wants to draw the row.
  if (!row.window || row.iconAsked) return;
  row.iconAsked = kIconKinds[0];
  // If the request cannot be sent, SetWindowIcon with null moves on to the next icon kind.
  if (!SendMessageCallbackA(row.window, WM_GETICON, kIconKinds[0], 0, &OnIconReply, ULONG_PTR(this)))
    SetWindowIcon(row.window, nullptr);
}

void CALLBACK CPLProgress::OnIconReply(HWND w, UINT, ULONG_PTR self, LRESULT icon) {
  auto& live = LiveDialogs();
  auto* dialog = reinterpret_cast<CPLProgress*>(self);
  // Replies come through the message loop and may outlive the dialog; self is dereferenced only
  // while it is still registered.
  if (std::find(live.begin(), live.end(), dialog) != live.end()) dialog->SetWindowIcon(w, HICON(icon));
}

// The answer to the icon last asked of w: an icon, or null to ask the next kind (the class icons
// after the last).
void CPLProgress::SetWindowIcon(HWND w, HICON icon) {
  if (!hwnd()) return;
  for (Row& r : rows_) {
    // Only rows still waiting on their default image take a reply; the first matching row gets the
    // icon.
    if (r.window != w || !r.iconAsked || r.image != kDefaultWindowImage) continue;
    if (!icon) {
      const UINT* next = std::find(std::begin(kIconKinds), std::end(kIconKinds), r.iconAsked);
      if (next != std::end(kIconKinds) && ++next != std::end(kIconKinds)) {
        r.iconAsked = *next;
        if (SendMessageCallbackA(w, WM_GETICON, *next, 0, &OnIconReply, ULONG_PTR(this))) return;
      }
      // UINT(-1) marks the chain as done, so no further request is sent for this row.
      r.iconAsked = UINT(-1);  // no more kinds to ask
      icon = HICON(GetClassLongPtrA(w, GCLP_HICONSM));
      if (!icon) icon = HICON(GetClassLongPtrA(w, GCLP_HICON));
      if (!icon) return;
    }
    // The image list stores its own copy, so the window's icon handle is not kept.
    int image = ImageList_AddIcon(images_, icon);  // fails for an icon that cannot be copied
    if (image >= 0) {
      r.image = image;
      InvalidateRect(list_, nullptr, FALSE);
    }
    return;
  }
}

int CPLProgress::Find(int id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return int(i);
  return -1;
}

// Rows are kept in display order: each row's descendants follow it, one level deeper.
bool CPLProgress::HasChildren(int index) const {
  // Because descendants follow their row one level deeper, the next row being deeper is enough to
  // know a row has children.
  return size_t(index + 1) < rows_.size() && rows_[index + 1].depth > rows_[index].depth;
}

// Walks forward while rows are deeper than index; the result is index itself for a row without
// children.
int CPLProgress::LastDescendant(int index) const {
  int last = index;
  while (size_t(last + 1) < rows_.size() && rows_[last + 1].depth > rows_[index].depth) ++last;
  return last;
}

void CPLProgress::AddRow(int parent, const std::string& label, HICON icon, int id) {
  if (!hwnd()) return;
  // A duplicate id only relabels the existing row, so BeginSwitch and AddWindowRow can be called
  // again for the same id.
  if (Find(id) >= 0) {
    SetRowLabel(id, label);
    return;
  }
  int at = int(rows_.size());
  int p = parent ? Find(parent) : -1;
  // Inserting after the parent's last descendant keeps the display order every other method relies
  // on.
  if (p >= 0)
    at = LastDescendant(p) + 1;
  else
    parent = 0;  // an unknown parent makes a group
  // I_IMAGENONE leaves rows without an icon blank in the first column.
  int image = I_IMAGENONE;
  if (icon) {
    image = ImageList_AddIcon(images_, icon);
    if (image < 0) image = kDefaultWindowImage;  // another process's icon that cannot be copied
  }
  int depth = p >= 0 ? rows_[p].depth + 1 : 0;
  // New rows start Pending and closed, with no window and no icon asked.
  rows_.insert(rows_.begin() + at, Row{id, parent, depth, label, image, RowState::Pending, false, nullptr, 0});
  Changed();
}

void CPLProgress::SetRowLabel(int id, const std::string& label) {
  int i = Find(id);
  if (i < 0) return;
  rows_[i].label = label;
  Changed();
}

bool CPLProgress::SetRowState(int id, RowState state) {
  int i = Find(id);
  if (i < 0) return false;
  if (rows_[i].state == state) return true;
  rows_[i].state = state;
  // A finished row closes; a failed one stays open so that the failures inside it stay in sight.
  if (state == RowState::InProgress) {
    // An in-progress row opens and becomes revealId_, so the next Flush scrolls it into view.
    SetExpanded(i, true);
    revealId_ = id;
  } else if (state == RowState::Complete) {
    SetExpanded(i, false);
  }
  // A failure asks the settle timer to keep the dialog up, shows it now if only errors are to be
  // shown, and flushes at once instead of waiting for the repaint interval.
  if (state == RowState::Failed) {
    showRequested_ = true;
    if (IsDlgButtonChecked(hwnd(), IDC_PROGRESS_ONLY_ERRORS) == BST_CHECKED) Reveal();
    listStale_ = true;
    Flush();
  } else {
    Changed();
  }
  return true;
}

void CPLProgress::SetExpanded(int index, bool expanded) {
  // Only marks the list stale; callers flush when they are done.
  if (rows_[index].expanded == expanded) return;
  rows_[index].expanded = expanded;
  listStale_ = true;
}

void CPLProgress::OnGetDispInfo(NMLVDISPINFOA* info) {
  LVITEMA& item = info->item;
  size_t pos = size_t(item.iItem);
  int i = pos < shownIds_.size() ? Find(shownIds_[pos]) : -1;
  const char* text = "";
  if (i >= 0 && item.iSubItem == 0) {
    Row& row = rows_[i];
    text = row.label.c_str();
    if (item.mask & LVIF_IMAGE) {
      // Rows with children show the expand or collapse glyph in place of their own image.
      item.iImage = HasChildren(i) ? (row.expanded ? kCollapseImage : kExpandImage) : row.image;
      AskIcon(row);
    }
    if (item.mask & LVIF_INDENT) item.iIndent = row.depth;
  } else if (i >= 0) {
    text = StateText(rows_[i].state);
    // The status column uses the state's numeric value as image index, so the four row-state icons
    // must stay first in kFixedIcons, in RowState's order.
    if (item.mask & LVIF_IMAGE) item.iImage = int(rows_[i].state);
  }
  // lstrcpynA cuts the text to the list's buffer, ending it with a null.
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) lstrcpynA(item.pszText, text, item.cchTextMax);
}
