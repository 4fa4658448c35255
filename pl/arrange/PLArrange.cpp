/*
 * Runs the Arrange dialog, a modal window whose tree lists the desktops with their windows and
 * desktop icons. CArrange::Open refuses a second dialog, or one during a switch or shutdown, and
 * saves the current icons. It then runs a CPLArrange on the stack through PL_GUARD_VOID and calls
 * exitProgram only after the dialog has closed. Inside, OnMessage and OnCommand pass keys, menu
 * commands and notifications to tree_. RouteToSelection turns commands into tree operations on the
 * selected rows, and UpdateMenu greys the menus to match the selection. Geometry, column widths
 * and options are read from the Arrange key in OnInitDialog and written back by SaveSettings on
 * closing.
 */
#include "PLArrange.h"
#include <windowsx.h>
#include <algorithm>
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

const std::string kArrangeKey = std::string(PL_REG_SETTINGS) + "\\Arrange";
constexpr UINT_PTR kStartTimer = 1;  // lets the updaters run a second after the window opened

// The high bit of GetKeyState means the key is down as of the message being handled.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// Usable means three things: each side is at least kMinimumSize, neither side is more than twice
// the virtual screen's, and at least 32 by 32 pixels overlap the screen. Example: a screen of
// 0,0-1920,1080 and a window at x 1900, 400 wide overlap by only 20 pixels, so the stored place is
// refused.
bool ArrangeGeometryUsable(const RECT& r, const RECT& screen) {
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  const LONG sw = screen.right - screen.left, sh = screen.bottom - screen.top;
  if (w < CPLArrange::kMinimumSize || h < CPLArrange::kMinimumSize || w > 2 * sw || h > 2 * sh) return false;
  RECT seen{};
  return IntersectRect(&seen, &r, &screen) && seen.right - seen.left >= 32 && seen.bottom - seen.top >= 32;
}

// ---- Opening ------------------------------------------------------------------------------------

bool CArrange::Open(HWND main) {
  pldLog(4, "Entered CPLMain::Arrange");
  // dialog_ is non-null only while a dialog runs, so a second request is refused with false.
  if (dialog_) {
    pldLog(4, "Leaving CPLMain::Arrange(Busy)");
    return false;
  }
  if (services_.ui.Switching() || services_.ui.ShuttingDown()) {
    pldLog(4, "Leaving CPLMain::Arrange(Switching)");
    return false;
  }
  // The tree shows the sets: the current desktop's takes the screen's layout first.
  if (services_.settings.global.enableDesktopIcons && !services_.saveCurrentIcons())
    pldLog(1, "CPLMain::Arrange: Failed to save the current desktop's icons");
  CPLArrange dialog(services_);
  // Set only for the lifetime of the stack object. It is reset even when Run faults, because
  // PL_GUARD_VOID catches the fault.
  dialog_ = &dialog;
  PL_GUARD_VOID([&] { dialog.Run(main); });
  dialog_ = nullptr;
  // Exit is requested inside the dialog but carried out only here, once the window is gone.
  if (dialog.ExitRequested()) services_.exitProgram();
  pldLog(4, "Leaving CPLMain::Arrange");
  return true;
}

// ---- The dialog ---------------------------------------------------------------------------------

INT_PTR CPLArrange::Run(HWND owner) { return DoModal(owner, IDD_ARRANGE); }

void CPLArrange::Refresh() {
  // Before OnInitDialog has set up the tree, there is nothing to refresh.
  if (initialised_) {
    tree_.Refresh();
    UpdateMenu();
  }
}

void CPLArrange::Close() {
  // Posted rather than handled at once, so the close runs from the dialog's own message handling
  // after the caller has returned. With no window there is nothing to close.
  if (hwnd()) PostMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_ARRANGE_CLOSE, BN_CLICKED), 0);
}

BOOL CPLArrange::OnInitDialog() {
  pldLog(4, "Entered CPLArrange::OnInitDialog");
  {
    CReg reg(kArrangeKey);
    // Starts at 1, so image extraction is on unless a stored value says otherwise.
    DWORD extract = 1;
    reg.ReadDword("ExtractIconImages", extract);
    extractImages_ = extract != 0;
  }
  CheckDlgButton(hwnd(), IDC_ARRANGE_EXTRACT_IMAGES, extractImages_ ? BST_CHECKED : BST_UNCHECKED);
  tree_.SetExtractImages(extractImages_);
  // The 16 by 16 main icon for the caption; smallIcon_ owns it for the dialog's lifetime.
  smallIcon_.reset(HICON(LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0)));
  SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, LPARAM(smallIcon_.get()));
  tree_.Initialise(Item(IDC_ARRANGE_TREE));
  // The updaters start a second later, from WM_TIMER, rather than while the dialog is still being
  // shown.
  SetTimer(hwnd(), kStartTimer, 1000, nullptr);
  UpdateMenu();
  SetForegroundWindow(hwnd());
  BringWindowToTop(hwnd());
  // Set before LoadGeometry, so that the size change it causes reaches Layout through WM_SIZE.
  initialised_ = true;
  {
    CReg reg(kArrangeKey);
    reg.ReadDword("AutoUpdate", autoUpdate_);
  }
  LoadGeometry();
  pldLog(4, "Leaving CPLArrange::OnInitDialog");
  return TRUE;
}

// The stored rectangle when all four values are there and it is usable; else the template's size,
// centred, with the normal rectangle one pixel larger so that the layout runs once.
void CPLArrange::LoadGeometry() {
  CReg reg(kArrangeKey);
  int x = 0, y = 0, w = 0, h = 0;
  // The && chain stops at the first value that cannot be read, and stored is then false.
  const bool stored = reg.ReadDword("X", x) && reg.ReadDword("Y", y) && reg.ReadDword("Width", w) && reg.ReadDword("Height", h);
  // The virtual screen spans all monitors, so a window left on a second monitor keeps its place.
  const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  const RECT want{x, y, x + w, y + h};
  if (stored && w > 0 && h > 0 && ArrangeGeometryUsable(want, screen)) {
    SetWindowPos(hwnd(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    if (stored) pldLog(3, "CPLArrange::OnInitDialog: Stored position %d,%d %dx%d not usable", x, y, w, h);
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    GetWindowPlacement(hwnd(), &place);
    // The size change produces a WM_SIZE, so Layout places the controls for the template's size.
    place.rcNormalPosition.right += 1;
    place.rcNormalPosition.bottom += 1;
    SetWindowPlacement(hwnd(), &place);
  }
  HWND list = tree_.Control();
  for (int c = 0; c < CPLDeskTreeCtrl::kColumns; ++c) {
    char name[32];
    wsprintfA(name, "Column%dWidth", c);
    DWORD width = 0;
    // A width beyond a few screens is garbage; the default stays.
    if (reg.ReadDword(name, width) && width <= 4096) ListView_SetColumnWidth(list, c, int(width));
  }
}

void CPLArrange::SaveSettings() {
  CReg reg(kArrangeKey);
  RECT r{};
  // A minimised or maximised window keeps its normal rectangle.
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  // When the window is minimised or maximised, its normal rectangle is stored, so the next opening
  // gets its usual size back.
  if (GetWindowPlacement(hwnd(), &place) && place.showCmd != SW_SHOWNORMAL) r = place.rcNormalPosition;
  else GetWindowRect(hwnd(), &r);
  reg.WriteDword("X", DWORD(r.left));
  reg.WriteDword("Y", DWORD(r.top));
  reg.WriteDword("Width", DWORD(r.right - r.left));
  reg.WriteDword("Height", DWORD(r.bottom - r.top));
  reg.WriteDword("AutoUpdate", autoUpdate_);
  for (int c = 0; c < CPLDeskTreeCtrl::kColumns; ++c) {
    char name[32];
    wsprintfA(name, "Column%dWidth", c);
    reg.WriteDword(name, DWORD(ListView_GetColumnWidth(tree_.Control(), c)));
  }
  // The checkbox is read back here, so the stored option is the one shown at closing.
  extractImages_ = IsDlgButtonChecked(hwnd(), IDC_ARRANGE_EXTRACT_IMAGES) == BST_CHECKED;
  reg.WriteDword("ExtractIconImages", extractImages_ ? 1 : 0);
}

void CPLArrange::Layout(int cx, int cy) {
  // Five controls move in one batch. If a DeferWindowPos fails, batch becomes null, the remaining
  // placements are skipped and the batch is not ended.
  HDWP batch = BeginDeferWindowPos(5);
  auto place = [&](int id, int x, int y, int w, int h, UINT flags) {
    if (batch) batch = DeferWindowPos(batch, Item(id), nullptr, x, y, w, h, flags | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(IDC_ARRANGE_LINE, 0, 0, cx - 5, 2, 0);
  // The buttons keep their size and stay at fixed offsets from the bottom edge. With cx 400 and cy
  // 300, Close goes to 307,269.
  place(IDC_ARRANGE_CLOSE, cx - 93, cy - 31, 0, 0, SWP_NOSIZE);
  place(ID_ARRANGE_EXPAND_ALL, 15, cy - 31, 0, 0, SWP_NOSIZE);
  place(IDC_ARRANGE_EXTRACT_IMAGES, 15, cy - 55, 0, 0, SWP_NOSIZE);
  // The tree keeps its place and takes the rest of the client area: 379 by 225 for a 400 by 300
  // one. max stops a negative size in a tiny window.
  place(IDC_ARRANGE_TREE, 0, 0, std::max(0, cx - 21), std::max(0, cy - 75), SWP_NOMOVE);
  if (batch) EndDeferWindowPos(batch);
  // The grip's old square is repainted, so that no trace of it stays after a resize.
  InvalidateRect(hwnd(), &grip_, TRUE);
  RECT client{};
  GetClientRect(hwnd(), &client);
  // The grip is a square of scroll-bar width and height in the bottom-right corner. It is
  // invalidated at its new place as well as its old one.
  grip_ = {client.right - GetSystemMetrics(SM_CXVSCROLL), client.bottom - GetSystemMetrics(SM_CYHSCROLL), client.right,
           client.bottom};
  InvalidateRect(hwnd(), &grip_, TRUE);
}

// The dragged edge gives way: from the left (or a left corner) the left edge moves back, else the
// right edge; from the bottom (or a bottom corner) the bottom edge moves back, else the top edge.
void CPLArrange::KeepMinimumSize(WPARAM edge, RECT* r) {
  // Example, with M for kMinimumSize: dragging the left edge until the width is M-10 moves the
  // left edge back to right-M. Dragging the right edge instead sets right to left+M.
  if (r->right - r->left < kMinimumSize) {
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r->left = r->right - kMinimumSize;
    else r->right = r->left + kMinimumSize;
  }
  if (r->bottom - r->top < kMinimumSize) {
    // Any drag that is not from the bottom, including a plain left or right edge, moves the top
    // edge back.
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r->bottom = r->top + kMinimumSize;
    else r->top = r->bottom - kMinimumSize;
  }
}

void CPLArrange::PaintGrip() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client{};
  GetClientRect(hwnd(), &client);
  // Worked out again at each paint, so WM_NCHITTEST tests the square actually drawn.
  grip_ = {client.right - GetSystemMetrics(SM_CXVSCROLL), client.bottom - GetSystemMetrics(SM_CYHSCROLL), client.right,
           client.bottom};
  DrawFrameControl(dc, &grip_, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  EndPaint(hwnd(), &ps);
}

// Greys the menu bar's "&Desktop" (position 2) and "&Window/Icon" (position 3) by what is selected.
void CPLArrange::UpdateMenu() {
  pldLog(4, "CPLArrange::UpdateMenu: Entered");
  HMENU bar = GetMenu(hwnd());
  if (!bar) return;
  const std::vector<CPLDeskTreeCtrl::Row> rows = tree_.GetSelection();
  // With nothing selected, the menus keep their last state.
  if (rows.empty()) return;
  // The kinds of the selected rows come back as bits, so a mix of desktop rows and window rows
  // sets both kKindFolder and kKindItem.
  const int kind = CPLDeskTreeCtrl::GetItemsInfo(rows);
  const bool folders = kind & kKindFolder, items = kind & kKindItem;
  HMENU desktop = GetSubMenu(bar, 2), windows = GetSubMenu(bar, 3);
  if (folders && items) {
    pldLog(5, "CPLArrange::UpdateMenu: Indefinite items selected");
    EnableMenuItem(bar, 2, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(bar, 3, MF_BYPOSITION | MF_GRAYED);
  } else if (items) {
    pldLog(5, "CPLArrange::UpdateMenu: Item items selected");
    EnableMenuItem(bar, 2, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(bar, 3, MF_BYPOSITION | MF_ENABLED);
    tree_.UpdateWindowMenu(windows, rows);
  } else if (kind & kKindIcons) {
    pldLog(5, "CPLArrange::UpdateMenu: Icon folder selected");
    EnableMenuItem(bar, 2, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(bar, 3, MF_BYPOSITION | MF_GRAYED);
  } else {
    pldLog(5, "CPLArrange::UpdateMenu: Desktop folder selected");
    EnableMenuItem(bar, 3, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(bar, 2, MF_BYPOSITION | MF_ENABLED);
    SetMenuDefaultItem(desktop, ID_ARRANGE_DESK_SWITCH, FALSE);
    const int d = rows[0].desktop;
    // real means a single row whose desktop number is below Count. Switch also needs that desktop
    // not to be the current one.
    const bool real = rows.size() == 1 && d < services_.model.Count();
    EnableMenuItem(desktop, ID_ARRANGE_DESK_SWITCH,
                   MF_BYCOMMAND | (real && d != services_.model.Current() ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(desktop, ID_ARRANGE_DESK_PROPERTIES, MF_BYCOMMAND | (real ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(desktop, ID_ARRANGE_DESK_RENAME, MF_BYCOMMAND | (real ? MF_ENABLED : MF_GRAYED));
    // Paste is offered only for a single row, and only when tree_.CanPaste agrees for its desktop.
    EnableMenuItem(desktop, ID_ARRANGE_PASTE, MF_BYCOMMAND | (rows.size() == 1 && tree_.CanPaste(d) ? MF_ENABLED : MF_GRAYED));
  }
  // The bar is redrawn so that the greying of its top-level items shows at once.
  DrawMenuBar(hwnd());
}

void CPLArrange::ShowContextMenu() {
  const std::vector<CPLDeskTreeCtrl::Row> rows = tree_.GetSelection();
  if (rows.empty()) return;
  const int kind = CPLDeskTreeCtrl::GetItemsInfo(rows);
  // A mix of desktop rows and window rows has no menu of its own.
  if ((kind & kKindFolder) && (kind & kKindItem)) {
    pldLog(3, "CPLDeskTreeCtrl::ShowContextMenu: Attempt at context menu for indefinite types (ignored)");
    MessageBeep(MB_OK);
    return;
  }
  const bool items = kind & kKindItem;
  // A selection of icon folders only gets a beep, no menu.
  if (!items && (kind & kKindIcons)) {
    pldLog(5, "CPLDeskTreeCtrl::ShowContext: Type is not desktop, not showing context menu");
    MessageBeep(MB_OK);
    return;
  }
  UniqueMenu root(LoadMenuA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(items ? IDR_ARRANGE_ITEM_MENU : IDR_ARRANGE_FOLDER_MENU)));
  HMENU popup = root ? GetSubMenu(root.get(), 0) : nullptr;
  if (!popup) return;
  if (items) {
    tree_.UpdateWindowMenu(popup, rows);
  } else {
    const int d = rows[0].desktop;
    const bool real = rows.size() == 1 && d < services_.model.Count();
    // Item 0 of the folder menu is shown as the default item.
    SetMenuDefaultItem(popup, 0, TRUE);
    EnableMenuItem(popup, ID_ARRANGE_DESK_SWITCH,
                   MF_BYCOMMAND | (real && d != services_.model.Current() ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, ID_ARRANGE_DESK_PROPERTIES, MF_BYCOMMAND | (real ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, ID_ARRANGE_DESK_RENAME, MF_BYCOMMAND | (real ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, ID_ARRANGE_PASTE, MF_BYCOMMAND | (rows.size() == 1 && tree_.CanPaste(d) ? MF_ENABLED : MF_GRAYED));
  }
  POINT at{};
  GetCursorPos(&at);
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, so the menu is destroyed
  // before the command runs through OnCommand. 0 means the menu was dismissed.
  UINT id = UINT(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd(), nullptr));
  root.reset();
  PostMessageA(tree_.Control(), WM_NULL, 0, 0);
  if (id) OnCommand(WORD(id), 0, nullptr);
}

// Keys the tree's list passes on: F5 rebuilds, DEL removes or closes the focused row. F1 arrives
// as WM_HELP and Esc as IDCANCEL.
bool CPLArrange::OnKey(UINT key) {
  switch (key) {
    case VK_F5: pldLog(3, "CPLArrange::PreTranslateMessage: F5"); Refresh(); return true;
    case VK_DELETE: pldLog(3, "CPLArrange::PreTranslateMessage: DEL"); OnDelete(); return true;
    case VK_F2: tree_.EditFocused(); return true;
    case 'C':
    case 'V':
    case 'X':
      if (!KeyDown(VK_CONTROL)) return false;
      pldLog(3, "CPLArrange::PreTranslateMessage: Ctrl+%c", char(key));
      RouteToSelection(key == 'C' ? ID_ARRANGE_COPY : key == 'X' ? ID_ARRANGE_CUT : ID_ARRANGE_PASTE);
      return true;
  }
  return false;
}

void CPLArrange::OnDelete() {
  HWND list = tree_.Control();
  // -1 when no row has the focus.
  const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
  // Each press acts on one row only: the focused row when it is selected, else the first selected
  // row. A desktop row met before that row ends the press with a beep.
  for (const CPLDeskTreeCtrl::Row& r : tree_.GetSelection()) {
    // The focused row, whatever else is selected.
    if (focused >= 0 && ListView_GetItemState(list, focused, LVIS_SELECTED) && (r.window || r.kind == kKindIcon) &&
        tree_.KeyAt(focused) != r.key)
      continue;
    if (r.kind == kKindIcon) {
      tree_.RemoveIcon(r);
      return;
    }
    // Rows without a window, and rows past the global desktop, cannot be closed.
    if (!r.window || r.desktop > PL_GLOBAL_DESKTOP) {
      MessageBeep(MB_OK);
      return;
    }
    tree_.CloseWindow(r);
    return;
  }
}

// Commands that act on the selected rows.
void CPLArrange::RouteToSelection(UINT id) {
  const std::vector<CPLDeskTreeCtrl::Row> rows = tree_.GetSelection();
  if (rows.empty()) {
    pldLog(1, "CPLDeskTreeCtrl::OnMoveItem: No context items");
    return;
  }
  // Move and copy ids beyond the desktops in use match no branch and do nothing.
  const int count = services_.model.Count();
  if (id == ID_ARRANGE_DESK_SWITCH) {
    if (rows.size() == 1 && !rows[0].window) tree_.SwitchToDesktop(rows[0].desktop);
  } else if (id == ID_ARRANGE_DESK_PROPERTIES) {
    if (rows.size() == 1 && !rows[0].window && rows[0].desktop < count) services_.showOptions(hwnd(), rows[0].desktop);
  } else if (id == ID_ARRANGE_DESK_RENAME) {
    if (rows.size() == 1 && !rows[0].window && rows[0].desktop < count) tree_.EditFocused();
  } else if (id == ID_ARRANGE_WINDOW_SWITCH) {
    if (rows.size() == 1) tree_.SwitchToWindow(rows[0]);
  } else if (id == ID_ARRANGE_CUT || id == ID_ARRANGE_COPY) {
    tree_.CutOrCopy(rows, id == ID_ARRANGE_CUT);
  } else if (id == ID_ARRANGE_PASTE) {
    // Onto the desktop of each selected row, once per desktop.
    std::vector<int> targets;
    // Example: rows on desktops 2, 2 and 5 paste twice, onto 2 and then onto 5.
    for (const auto& r : rows)
      if (std::find(targets.begin(), targets.end(), r.desktop) == targets.end()) targets.push_back(r.desktop);
    for (int d : targets) tree_.Paste(d);
  } else if (id == ID_ARRANGE_REMOVE) {
    OnDelete();
  } else if (id == ID_ARRANGE_REMOVE_ALL) {
    std::vector<HWND> closed;  // a window selected on two desktops is closed once
    for (const auto& r : rows)
      if (r.window && std::find(closed.begin(), closed.end(), r.window) == closed.end()) {
        closed.push_back(r.window);
        tree_.CloseWindowEverywhere(r);
      }
  } else if (id == ID_ARRANGE_SAME_POSITION) {
    // Only icon rows take the same position; window rows are ignored.
    for (const auto& r : rows)
      if (r.kind == kKindIcon) tree_.PositionGlobally(r);
  } else if ((id >= ID_ARRANGE_MOVE_FIRST && id < UINT(ID_ARRANGE_MOVE_FIRST + count)) || id == ID_ARRANGE_GLOBAL) {
    // ID_ARRANGE_MOVE_FIRST + d moves to desktop d, and the Global command maps to
    // PL_GLOBAL_DESKTOP.
    const int d = id == ID_ARRANGE_GLOBAL ? PL_GLOBAL_DESKTOP : int(id - ID_ARRANGE_MOVE_FIRST);
    pldLog(4, "Entered CPLDeskTreeCtrl::OnMoveItem(%u)", id);
    for (const auto& r : rows) {
      // An icon row always moves. A window moves only when its row is not already on the target
      // and lies on a desktop or the global one.
      if (r.kind == kKindIcon) tree_.MoveIcon(r, d);
      else if (r.window && r.desktop != d && r.desktop <= PL_GLOBAL_DESKTOP) tree_.MoveWindow(r, d);
    }
  } else if (id >= ID_ARRANGE_COPY_FIRST && id < UINT(ID_ARRANGE_COPY_FIRST + count)) {
    for (const auto& r : rows) {
      // Copies go only to desktops in use; there is no copy to the global set.
      if (r.kind == kKindIcon) tree_.CopyIcon(r, int(id - ID_ARRANGE_COPY_FIRST));
      else if (r.window && r.desktop <= PL_GLOBAL_DESKTOP) tree_.CopyWindow(r, int(id - ID_ARRANGE_COPY_FIRST));
    }
  }
  // Moves and removals can change the selection, so the menus are greyed afresh.
  UpdateMenu();
}

BOOL CPLArrange::OnCommand(WORD id, WORD code, HWND ctl) {
  (void)code;
  (void)ctl;
  switch (id) {
    case IDC_ARRANGE_SELECTION: UpdateMenu(); return TRUE;
    case IDCANCEL:
      if (tree_.Dragging()) {  // Esc during a drag ends the drag only
        tree_.CancelDrag();
        return TRUE;
      }
      // Otherwise Esc closes the dialog like the Close button, settings included.
      return OnCommand(IDC_ARRANGE_CLOSE, 0, nullptr);
    case IDC_ARRANGE_CLOSE:
      // Settings are saved while the controls still exist. The timer is killed so that the
      // updaters cannot start late, and the tree stops before EndDialog.
      SaveSettings();
      KillTimer(hwnd(), kStartTimer);
      tree_.Shutdown();
      EndDialog(IDOK);
      return TRUE;
    case ID_APP_EXIT:
      // Only marked here; CArrange::Open exits after the dialog has gone.
      exitRequested_ = true;
      return OnCommand(IDC_ARRANGE_CLOSE, 0, nullptr);
    case ID_APP_ABOUT: services_.about(hwnd()); return TRUE;
    case ID_HELP_FILE: services_.help(hwnd()); return TRUE;
    case ID_OPTIONS: {
      // The tree is rebuilt only when the Options dialog changed the number of desktops.
      const int before = services_.model.Count();
      services_.showOptions(hwnd(), -1);
      if (services_.model.Count() != before) Refresh();
      return TRUE;
    }
    case ID_ARRANGE_REFRESH: Refresh(); return TRUE;
    case IDC_ARRANGE_EXTRACT_IMAGES:
      tree_.SetExtractImages(IsDlgButtonChecked(hwnd(), IDC_ARRANGE_EXTRACT_IMAGES) == BST_CHECKED);
      return TRUE;
    case ID_ARRANGE_EXPAND_ALL: tree_.ExpandAll(); return TRUE;
    case IDOK: return TRUE;  // Enter belongs to the tree
  }
  // Move and copy ids are admitted here for every possible desktop; RouteToSelection narrows them
  // to the desktops in use.
  if (id == ID_ARRANGE_DESK_SWITCH || id == ID_ARRANGE_DESK_PROPERTIES || id == ID_ARRANGE_DESK_RENAME ||
      id == ID_ARRANGE_WINDOW_SWITCH || id == ID_ARRANGE_CUT || id == ID_ARRANGE_COPY || id == ID_ARRANGE_PASTE ||
      id == ID_ARRANGE_REMOVE || id == ID_ARRANGE_REMOVE_ALL || id == ID_ARRANGE_GLOBAL || id == ID_ARRANGE_SAME_POSITION || (id >= ID_ARRANGE_MOVE_FIRST && id < ID_ARRANGE_MOVE_FIRST + PL_MAX_DESKTOPS) ||
      (id >= ID_ARRANGE_COPY_FIRST && id < ID_ARRANGE_COPY_FIRST + PL_MAX_DESKTOPS)) {
    RouteToSelection(id);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CPLArrange::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case CPLDeskTreeCtrl::kSnapshotMessage: tree_.OnSnapshots(); return TRUE;
    case WM_TIMER:
      if (wp == kStartTimer) {
        pldLog(3, "CPLDeskTreeCtrl::OnTimer: Timer %d fired", int(wp));
        KillTimer(hwnd(), kStartTimer);
        // One-shot: the timer is killed when it first fires.
        tree_.StartUpdaters();
      }
      return TRUE;
    case WM_SIZE:
      // A WM_SIZE that arrives before initialisation would find the controls not yet set up, so
      // layout waits.
      if (initialised_) Layout(LOWORD(lp), HIWORD(lp));
      return TRUE;
    case WM_SIZING:
      KeepMinimumSize(wp, reinterpret_cast<RECT*>(lp));
      // A dialog procedure returns message results through DWLP_MSGRESULT; TRUE tells the system
      // the rectangle was changed.
      SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_GETMINMAXINFO:
      // Tracking stops at the same minimum that KeepMinimumSize enforces.
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {kMinimumSize, kMinimumSize};
      return TRUE;
    case WM_PAINT: PaintGrip(); return TRUE;
    case WM_NCHITTEST: {
      // The grip sizes the window like the bottom-right corner of its frame.
      POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The hit-test point comes in screen coordinates, while the grip is kept in client
      // coordinates.
      ScreenToClient(hwnd(), &at);
      if (PtInRect(&grip_, at)) {
        SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, HTBOTTOMRIGHT);
        return TRUE;
      }
      // FALSE leaves every other point to the default hit test.
      return FALSE;
    }
    case WM_SYSCOMMAND:
      // Left Alt+X reaches the dialog as a menu key: it expands every row.
      if ((wp & 0xFFF0) == SC_KEYMENU && (lp == 'x' || lp == 'X') && KeyDown(VK_LMENU)) {
        pldLog(3, "CPLArrange::PreTranslateMessage: X");
        tree_.ExpandAll();
        return TRUE;
      }
      return FALSE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // Drag messages the tree does not take go on to CDialog::OnMessage.
      if (tree_.OnDragMessage(msg, wp, lp)) return TRUE;
      break;
    case WM_HELP:
      // F1 with Ctrl, Shift or Alt held is not a request for help.
      if (!KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT) && !KeyDown(VK_MENU)) services_.help(hwnd());
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      // Right clicks and keys of the tree's list are handled here, before tree_.OnNotify sees
      // them.
      if (header->hwndFrom == tree_.Control()) {
        if (header->code == NM_RCLICK) {
          ShowContextMenu();
          return TRUE;
        }
        if (header->code == LVN_KEYDOWN && OnKey(reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey)) return TRUE;
      }
      LRESULT result = 0;
      if (tree_.OnNotify(header, &result)) {
        // The tree's result goes back through DWLP_MSGRESULT, as a dialog procedure must return
        // it.
        SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, result);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // This also runs when the window is destroyed without the Close command. FALSE leaves the
      // rest of the destruction to the default handling.
      KillTimer(hwnd(), kStartTimer);
      tree_.Shutdown();
      return FALSE;
  }
  return CDialog::OnMessage(msg, wp, lp);
}
