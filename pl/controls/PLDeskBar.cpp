/*
 * Owns the floating toolbar: a popup frame window holding a toolbar control with one button per
 * desktop slot plus previous, Arrange and next. CreateToolBar builds the frame, control and image
 * list from scratch. ModifyToolBar refills the buttons from model and settings and sizes the frame
 * to them, and RebuildToolBar re-creates everything where the frame stands. FollowSettings and
 * FollowDesktop pick the cheapest of these by comparing the current state with what was recorded
 * at build time (builtLayout_, builtFrame_, builtFace_). Per-desktop position and layout are read
 * from the slot in force, which is desktop 1's when the layout is fixed.
 */
#include "PLDeskBar.h"
#include <string>
#include "ControlMenu.h"
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

constexpr const char* kFrameClass = "CPLDeskBar";
// Child id of the toolbar control inside the frame.
constexpr UINT kBarId = 0xE800;
constexpr int kButtons = 12;
constexpr int kPrevButton = 9, kArrangeButton = 10, kNextButton = 11;
// Image slot of the Arrange icon. The other two non-desktop slots start with desktop icons, and
// RefreshImages replaces them with arrows.
constexpr int kArrangeImage = 10;
// Alpha of the layered frame: 160 of 255, about 63 % opaque.
constexpr BYTE kAlpha = 160;
// The szText buffer of NMTTDISPINFO holds 80 characters.
constexpr size_t kTipLength = 80;

// Maps a button index to its command id: desktop indexes give ID_DESKTOP_FIRST + index, and the
// three others give previous, Arrange and next. These command ids also serve as button ids in TB_*
// messages.
UINT ButtonCommand(int index) {
  if (index < PL_MAX_DESKTOPS) return ID_DESKTOP_FIRST + UINT(index);
  return index == kPrevButton ? ID_TOOLBAR_PREV : index == kArrangeButton ? ID_ARRANGE : ID_TOOLBAR_NEXT;
}

HICON LoadSmallIcon(int id) {
  return static_cast<HICON>(
      LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

// Takes ownership of icon, which is copied into slot index and then destroyed; a null icon leaves
// the slot as it was.
void SetImage(HIMAGELIST list, int index, HICON icon) {
  if (!icon) return;
  ImageList_ReplaceIcon(list, index, icon);
  DestroyIcon(icon);
}

DWORD FrameStyle(bool caption) { return WS_POPUP | WS_CLIPCHILDREN | (caption ? WS_CAPTION : WS_BORDER); }

// Packs the three settings that need a new frame window (caption, on top, transparent) into bits
// 1, 2 and 4; e.g. caption plus transparent gives 5. FollowSettings re-creates the toolbar when
// this differs from builtFrame_.
DWORD FrameBits(const GlobalSettings& g) {
  return (g.enableToolBarCaption ? 1 : 0) | (g.toolBarOnTop ? 2 : 0) | (g.toolBarTransparent ? 4 : 0);
}

}  // namespace

CPLDeskBar::CPLDeskBar(Settings& settings, const CDeskModel& model, const CDesktopIcons& icons,
                       const CWindow& main, CUiState& ui, std::function<void(UINT)> showMenu)
    : settings_(settings), model_(model), icons_(icons), main_(main), ui_(ui), showMenu_(std::move(showMenu)) {}

CPLDeskBar::~CPLDeskBar() { DestroyToolBar(); }

// The desktop settings that hold position and layout: slot 0 when the toolbar is fixed, otherwise
// the current desktop's, and slot 0 again when the current index is not valid.
DesktopSettings& CPLDeskBar::SlotInForce() {
  int slot = settings_.global.toolBarFixed ? 0 : model_.Current();
  return settings_.desktops[CDeskModel::ValidDesktop(slot) ? slot : 0];
}

const DesktopSettings& CPLDeskBar::SlotInForce() const { return const_cast<CPLDeskBar*>(this)->SlotInForce(); }

// The first placement uses desktop 1's position, but the layout of the slot in force.
void CPLDeskBar::Start() {
  const DesktopSettings& slot = settings_.desktops[0];
  if (CreateToolBar(slot.toolBarPosX, slot.toolBarPosY, SlotInForce().toolBarLayout))
    ShowToolBar(settings_.global.showToolBar);
}

bool CPLDeskBar::CreateToolBar(int x, int y, DWORD layout) {
  pldLog(4, "Entered CPLMain::CreateToolBar(%d, %d, %lu)", x, y, layout);
  bool ok = PL_GUARD(false, [&]() -> bool {
    // Any earlier frame, control and image list are released first, which makes this the re-create
    // path as well.
    DestroyToolBar();
    const GlobalSettings& g = settings_.global;
    const bool vertical = layout == 1;
    RegisterWindowClass(kFrameClass, 0, nullptr);
    DWORD exStyle = WS_EX_TOOLWINDOW;
    // Layered windows need platform code 4 or above; below that the transparency setting is
    // ignored.
    const bool layered = g.toolBarTransparent && model_.Platform() >= 4;
    if (layered) exStyle |= WS_EX_LAYERED;
    // The frame starts at 60 by 40 and FitFrame later sizes it to the buttons; the vertical layout
    // gets a shorter title.
    if (!Create(kFrameClass, vertical ? "PL" : "Plurana", FrameStyle(g.enableToolBarCaption), exStyle,
                main_.hwnd(), x, y, 60, 40)) {
      pldLog(4, "Leaving CPLMain::CreateToolBar (FAIL (In CPLDeskBar::Create))");
      return false;
    }
    // CCS_NORESIZE and CCS_NOPARENTALIGN stop the control from sizing itself to the frame, leaving
    // both sizes to FitFrame.
    bar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, vertical ? "PL" : "Plurana",
                           WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
                               CCS_NOPARENTALIGN,
                           0, 0, 0, 0, hwnd(), reinterpret_cast<HMENU>(UINT_PTR(kBarId)), ModuleInstance(), nullptr);
    images_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, kButtons, 1);
    // DestroyToolBar also tears down the frame that was just created.
    if (!bar_ || !images_) {
      DestroyToolBar();
      pldLog(4, "Leaving CPLMain::CreateToolBar (FAIL (In CPLDeskBar::Create))");
      return false;
    }
    // Recorded only once both windows exist; FollowDesktop and FollowSettings compare against
    // these values.
    builtLayout_ = layout;
    builtFrame_ = FrameBits(g);
    // Must come before any buttons are added, so the control knows the TBBUTTON size.
    SendMessageA(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Twelve images: the desktops, the previous arrow, Arrange and the next arrow.
    for (int i = 0; i < kButtons; ++i) {
      HICON icon = LoadSmallIcon(i == kArrangeImage ? IDI_ARRANGE : IDI_DESKTOP_FIRST + (i % PL_MAX_DESKTOPS));
      ImageList_AddIcon(images_, icon);
      if (icon) DestroyIcon(icon);
    }
    SendMessageA(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
    // The frame is never activated: its tips must show for an inactive window too.
    if (HWND tips = reinterpret_cast<HWND>(SendMessageA(bar_, TB_GETTOOLTIPS, 0, 0)))
      SetWindowLongA(tips, GWL_STYLE, GetWindowLongA(tips, GWL_STYLE) | TTS_ALWAYSTIP);
    // Tells the hooks which window is the toolbar; DestroyToolBar clears it again.
    plhSetToolBarWindow(hwnd());
    if (layered) SetLayered(true);
    // SWP_FRAMECHANGED makes the new style take effect together with the z-order change.
    if (g.toolBarOnTop)
      SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ModifyToolBar();
    pldLog(4, "Leaving CPLMain::CreateToolBar");
    return true;
  });
  // When the body returns false or is cut short by the guard, whatever was built is released here
  // too.
  if (!ok) DestroyToolBar();
  return ok;
}

// Works with nothing built, since each part is released only if present. builtFace_ is cleared so
// that a later comparison never matches the face of a toolbar that is gone.
void CPLDeskBar::DestroyToolBar() {
  if (hwnd()) {
    plhSetToolBarWindow(nullptr);
    Destroy();
  }
  bar_ = nullptr;
  if (images_) ImageList_Destroy(images_);
  images_ = nullptr;
  builtFace_ = Face();
}

// Each desktop slot gets its composed Toolbar-form icon, which has no current-desktop frame
// because the checked button shows that. The arrows get their vertical variants when the layout is
// vertical.
void CPLDeskBar::RefreshImages(int count, int current, bool extended) {
  for (int i = 0; i < count && i < PL_MAX_DESKTOPS; ++i)
    SetImage(images_, i, icons_.GetDesktopIcon(i, current, extended, IconForm::Toolbar));
  const bool vertical = builtLayout_ == 1;
  SetImage(images_, kPrevButton, LoadSmallIcon(vertical ? IDI_PREV_DESKTOP_VERTICAL : IDI_PREV_DESKTOP));
  SetImage(images_, kNextButton, LoadSmallIcon(vertical ? IDI_NEXT_DESKTOP_VERTICAL : IDI_NEXT_DESKTOP));
}

// Everything the buttons depend on apart from the current desktop: the count, the mode, the text
// flag, and one bit per desktop for lock and attention. For example, desktops 0 and 2 locked give
// locked = 5.
CPLDeskBar::Face CPLDeskBar::CurrentFace() const {
  Face f;
  f.count = model_.Count();
  f.extended = settings_.global.controlMode == 1;
  f.text = settings_.global.enableToolBarText;
  for (int d = 0; d < f.count && d < PL_MAX_DESKTOPS; ++d) {
    if (!settings_.desktops[d].password.empty()) f.locked |= 1u << d;
    if (icons_.ShowsAttention(d)) f.attention |= 1u << d;
  }
  return f;
}

void CPLDeskBar::ModifyToolBar() {
  if (!Exists()) {
    pldLog(4, "Leaving CPLMain::ModifyToolBar (No toolbar)");
    return;
  }
  PL_GUARD_VOID([&] {
    const int count = model_.Count(), current = model_.Current();
    const bool extended = settings_.global.controlMode == 1;
    const bool text = settings_.global.enableToolBarText;
    RefreshImages(count, current, extended);
    // The buttons are laid out again whole: states, images and labels all follow the model.
    std::string labels[kButtons];
    TBBUTTON buttons[kButtons] = {};
    for (int i = 0; i < kButtons; ++i) {
      TBBUTTON& b = buttons[i];
      b.idCommand = int(ButtonCommand(i));
      b.iBitmap = i;
      // BTNS_CHECKGROUP makes the desktop buttons a radio group, where checking one unchecks the
      // others; FollowDesktop relies on this with TB_CHECKBUTTON.
      b.fsStyle = i < PL_MAX_DESKTOPS ? BTNS_CHECKGROUP : BTNS_BUTTON;
      b.fsState = TBSTATE_ENABLED;
      bool shown;
      if (i < PL_MAX_DESKTOPS) {
        // Extended mode shows a button for each desktop in use. Compact mode hides them all and
        // shows the arrows, with Arrange standing for the current desktop. For example, current 2
        // of 4 gives the arrows the names of desktops 1 and 3, and Arrange the image and name of
        // desktop 2.
        shown = extended && i < count;
        if (shown && i == current) b.fsState |= TBSTATE_CHECKED;
        labels[i] = icons_.GetDesktopName(i);
      } else if (i == kArrangeButton) {
        shown = true;
        if (!extended) b.iBitmap = current;
        labels[i] = extended ? std::string("Arrange") : icons_.GetDesktopName(current);
      } else {
        shown = !extended;
        labels[i] = icons_.GetDesktopName(WrapDesktop(current + (i == kPrevButton ? -1 : 1), count));
      }
      if (!shown) b.fsState |= TBSTATE_HIDDEN;
      // TBSTATE_WRAP on every button puts one button per row, which gives the vertical layout.
      if (builtLayout_ == 1) b.fsState |= TBSTATE_WRAP;
      // -1 means no text; with text off, TB_SETMAXTEXTROWS 0 below hides the labels as well.
      b.iString = text ? reinterpret_cast<INT_PTR>(labels[i].c_str()) : -1;
    }
    // Redraw stays off while every button is deleted and re-added, so the toolbar does not
    // flicker.
    SendMessageA(bar_, WM_SETREDRAW, FALSE, 0);
    while (SendMessageA(bar_, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageA(bar_, TB_DELETEBUTTON, 0, 0);
    SendMessageA(bar_, TB_SETMAXTEXTROWS, text ? 1 : 0, 0);
    SendMessageA(bar_, TB_ADDBUTTONSA, kButtons, reinterpret_cast<LPARAM>(buttons));
    SendMessageA(bar_, TB_AUTOSIZE, 0, 0);
    SendMessageA(bar_, WM_SETREDRAW, TRUE, 0);
    FitFrame();
    InvalidateRect(bar_, nullptr, TRUE);
    // Recorded last, once the refill is complete.
    builtFace_ = CurrentFace();
  });
}

// The frame takes the size of the visible buttons.
void CPLDeskBar::FitFrame() {
  // The union of the rects of all visible buttons, plus a 2-pixel margin; e.g. buttons reaching
  // 100,24 give a 102 by 26 control. Hidden buttons are tested by command id, while TB_GETITEMRECT
  // takes the index.
  RECT all{0, 0, 0, 0};
  for (int i = 0; i < kButtons; ++i) {
    RECT r{};
    if (SendMessageA(bar_, TB_ISBUTTONHIDDEN, ButtonCommand(i), 0)) continue;
    if (SendMessageA(bar_, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r))) UnionRect(&all, &all, &r);
  }
  const int width = all.right + 2, height = all.bottom + 2;
  SetWindowPos(bar_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT frame{0, 0, width, height};
  // AdjustWindowRectEx adds the border and any caption to the client size, giving the outer size
  // of the frame.
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(hwnd(), GWL_STYLE)), FALSE, DWORD(GetWindowLongA(hwnd(), GWL_EXSTYLE)));
  SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A changed frame bit needs a new window; otherwise refilling the buttons and applying the
// visibility setting are enough.
void CPLDeskBar::FollowSettings() {
  if (!Exists()) return;
  if (FrameBits(settings_.global) != builtFrame_) {
    RebuildToolBar();
  } else {
    ModifyToolBar();
    ShowToolBar(settings_.global.showToolBar);
  }
}

// Keeps the frame where it stands on screen when one exists; only without a frame does it start at
// the stored position.
void CPLDeskBar::RebuildToolBar() {
  pldLog(4, "Entered CPLMain::RebuildToolBar");
  PL_GUARD_VOID([&] {
    int x = SlotInForce().toolBarPosX, y = SlotInForce().toolBarPosY;
    if (hwnd()) {
      RECT r{};
      GetWindowRect(hwnd(), &r);
      x = r.left;
      y = r.top;
    }
    if (CreateToolBar(x, y, SlotInForce().toolBarLayout)) ShowToolBar(settings_.global.showToolBar);
  });
}

// With the layout fixed, every desktop saves into slot 0, whatever desktop is passed. This changes
// only the settings in memory; nothing is written to the registry here.
void CPLDeskBar::SaveToolBarPosition(int desktop) {
  if (!hwnd() || !CDeskModel::ValidDesktop(desktop)) return;
  RECT r{};
  GetWindowRect(hwnd(), &r);
  DesktopSettings& slot = settings_.desktops[settings_.global.toolBarFixed ? 0 : desktop];
  slot.toolBarPosX = r.left;
  slot.toolBarPosY = r.top;
  pldLog(5, "CPLMain::SaveToolBarPosition: Desktop %d at %ld, %ld", desktop, r.left, r.top);
}

void CPLDeskBar::PlaceToolBar() {
  if (!hwnd()) return;
  PL_GUARD_VOID([&] {
    const int platform = model_.Platform();
    RECT usable{};
    // With multiple monitors on, and a platform code other than 1 or 3, the whole virtual screen
    // is usable; otherwise the primary work area is.
    if (settings_.global.enableMultipleMonitors && platform != 1 && platform != 3) {
      usable.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
      usable.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
      usable.right = usable.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
      usable.bottom = usable.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    } else {
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &usable, 0);
    }
    RECT frame{};
    GetWindowRect(hwnd(), &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // The whole frame stays inside the usable area, also when only part of it would leave.
    int x = SlotInForce().toolBarPosX, y = SlotInForce().toolBarPosY;
    // Example: usable area 0..1024, width 200, stored x 900 gives x 824, and stored x -50 gives 0.
    // The left and top clamps run last, so a frame larger than the area keeps its top-left corner
    // inside.
    if (x + width > usable.right) x = usable.right - width;
    if (y + height > usable.bottom) y = usable.bottom - height;
    if (x < usable.left) x = usable.left;
    if (y < usable.top) y = usable.top;
    SetWindowPos(hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

// After a switch, a change of layout in the slot in force needs a rebuild. An unchanged extended
// face only moves the check to the current desktop's button, and anything else refills the
// buttons. The frame then moves to the slot's stored place.
void CPLDeskBar::FollowDesktop() {
  if (!hwnd()) return;
  if (SlotInForce().toolBarLayout != builtLayout_) {
    RebuildToolBar();
  } else if (Exists() && builtFace_.extended && CurrentFace() == builtFace_) {
    SendMessageA(bar_, TB_CHECKBUTTON, ButtonCommand(model_.Current()), TRUE);
  } else {
    ModifyToolBar();
  }
  PlaceToolBar();
}

void CPLDeskBar::ShowToolBar(bool show) {
  if (!hwnd()) return;
  // The frame is shown without being activated, and nothing happens when its visibility already
  // matches.
  if (bool(IsWindowVisible(hwnd())) != show) ShowWindow(hwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Writes a toggled option as 1 or 0 under the settings key; the caller changes the in-memory
// setting.
void CPLDeskBar::Store(const char* name, bool value) {
  CReg reg(PL_REG_SETTINGS);
  reg.WriteDword(name, value ? 1 : 0);
}

void CPLDeskBar::SetLayered(bool on) {
  LONG exStyle = GetWindowLongA(hwnd(), GWL_EXSTYLE);
  SetWindowLongA(hwnd(), GWL_EXSTYLE, on ? exStyle | WS_EX_LAYERED : exStyle & ~WS_EX_LAYERED);
  // The alpha is set only when turning transparency on; turning it off just drops the style.
  if (on) plhSetLayeredWindowAttributes(hwnd(), 0, kAlpha, LWA_ALPHA);
  // A full redraw, frame and children included, so the change shows at once.
  RedrawWindow(hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

bool CPLDeskBar::OnCommand(UINT id) {
  GlobalSettings& g = settings_.global;
  switch (id) {
    case ID_TOOLBAR_SHOW:
      // Without a frame, a toggle tries to build one first. The new setting is the opposite of
      // what is visible now.
      if (!hwnd()) RebuildToolBar();
      g.showToolBar = !Visible();
      ShowToolBar(g.showToolBar);
      Store("ShowToolBar", g.showToolBar);
      return true;
    case ID_TOOLBAR_ON_TOP:
      g.toolBarOnTop = !g.toolBarOnTop;
      if (hwnd())
        SetWindowPos(hwnd(), g.toolBarOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
      Store("ToolBarOnTop", g.toolBarOnTop);
      return true;
    case ID_TOOLBAR_FIX: {
      // Turning it on spreads the current desktop's place and layout, turning it off desktop 1's.
      if (!g.toolBarFixed) SaveToolBarPosition(model_.Current());
      // A copy, because the loop below overwrites the slot it came from.
      const DesktopSettings from = settings_.desktops[g.toolBarFixed ? 0 : model_.Current()];
      for (DesktopSettings& slot : settings_.desktops) {
        slot.toolBarPosX = from.toolBarPosX;
        slot.toolBarPosY = from.toolBarPosY;
        slot.toolBarLayout = from.toolBarLayout;
      }
      g.toolBarFixed = !g.toolBarFixed;
      Store("ToolBarFixed", g.toolBarFixed);
      return true;
    }
    case ID_TOOLBAR_LAYOUT:
      // Toggles between 0 (horizontal) and 1 (vertical) in the slot in force; the rebuild applies
      // the change.
      SlotInForce().toolBarLayout = SlotInForce().toolBarLayout == 1 ? 0 : 1;
      RebuildToolBar();
      return true;
    case ID_TOOLBAR_TRANSPARENT:
      // Ignored below platform code 4, where layered windows are not used.
      if (model_.Platform() < 4) return true;
      g.toolBarTransparent = !g.toolBarTransparent;
      if (hwnd()) SetLayered(g.toolBarTransparent);
      Store("ToolBarTransparent", g.toolBarTransparent);
      return true;
    case ID_TOOLBAR_TEXT:
      g.enableToolBarText = !g.enableToolBarText;
      Store("EnableToolBarText", g.enableToolBarText);
      RebuildToolBar();
      return true;
    case ID_TOOLBAR_CAPTION:
      g.enableToolBarCaption = !g.enableToolBarCaption;
      Store("EnableToolBarCaption", g.enableToolBarCaption);
      RebuildToolBar();
      return true;
    default:
      return false;
  }
}

// Only the desktop buttons and Arrange have tips; the arrows' ids fall through and get none.
void CPLDeskBar::OnToolTip(NMHDR* header) {
  const UINT id = UINT(header->idFrom);
  std::string tip;
  if (id >= ID_DESKTOP_FIRST && id <= ID_DESKTOP_LAST) {
    tip = icons_.GetDesktopTip(int(id - ID_DESKTOP_FIRST));
  } else if (id == ID_ARRANGE) {
    tip = icons_.GetArrangeLabel(LabelForm::Tooltip);
  } else {
    pldLog(4, "Leaving CPLDeskBar::OnToolTipText (FAIL (Unrecognised ID))");
    return;
  }
  // Cut to 79 characters, so that with its terminator it fits the 80-character szText of either
  // form.
  tip = tip.substr(0, kTipLength - 1);
  if (header->code == TTN_NEEDTEXTA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    lstrcpynA(info->szText, tip.c_str(), sizeof(info->szText));
    info->lpszText = info->szText;
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // The wide form converts from the ANSI code page into the same 80-character buffer.
    MultiByteToWideChar(CP_ACP, 0, tip.c_str(), -1, info->szText, int(sizeof(info->szText) / sizeof(WCHAR)));
    info->lpszText = info->szText;
  }
}

// dwItemSpec is the command id of the button that was hit, or -1 when the click is off any button.
void CPLDeskBar::OnRightClick(const NMMOUSE* mouse) {
  if (ui_.InMenu()) return;
  // The button under the pointer, when it is one on show; else the menu refers to no button.
  UINT clicked = 0;
  if (mouse->dwItemSpec != DWORD_PTR(-1) &&
      !SendMessageA(bar_, TB_ISBUTTONHIDDEN, WPARAM(mouse->dwItemSpec), 0))
    clicked = UINT(mouse->dwItemSpec);
  // While the menu is open, the in-menu flag is set, so further right-clicks and other busy checks
  // wait. The flag gets its earlier value back afterwards.
  CUiState::MenuScope menu(ui_);
  showMenu_(clicked);
}

LRESULT CPLDeskBar::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Posted: a switch re-creates this toolbar, which must not happen inside its own click.
      if (HWND(lp) == bar_) PostMessageA(main_.hwnd(), WM_COMMAND, LOWORD(wp), 0);
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) OnToolTip(header);
      else if (header->code == NM_RCLICK && header->hwndFrom == bar_) OnRightClick(reinterpret_cast<NMMOUSE*>(lp));
      return 0;
    }
    // Closing the frame hides it through the same path as the menu command, so the setting is
    // stored as well.
    case WM_CLOSE:
      if (Visible()) OnCommand(ID_TOOLBAR_SHOW);
      return 0;
    // Clicks never activate the frame, so focus stays with the window the user works in.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
  }
  return Default(msg, wp, lp);
}
