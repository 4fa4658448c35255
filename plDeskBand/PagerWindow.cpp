/*
 * Draws the pager's panes and turns clicks into posts to the main program. FindMain and DesktopsOf
 * read the main window and its published desktop count. The 1-second timer compares that window
 * with lastMain_, registers this window as the pager when it changes and drops stale pictures.
 * PL_WM_DESKBAND_SNAPSHOT stores a picture and, for the current desktop, arms a one-shot retake.
 * WM_PAINT then draws each pane from the screenshot store, the locked bitmap or the desktop's
 * name. Clicks map to panes through the same PaneRect layout.
 */
#include "PagerWindow.h"
#include <shellapi.h>
#include <string>
#include "PagerLayout.h"
#include "Reg.h"
#include "ScreenShots.h"
#include "plDebug.h"
#include "plDeskBandRes.h"
#include "plWire.h"

namespace pager {

HWND FindMain() {
  // The mutex only shows that the main program runs; its handle is closed at once and the window
  // is then found by its title.
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, PL_MUTEX_NAME);
  if (!mutex) {
    pldLog(1, "CDeskBand::GetPluranaWindow: Plurana not running");
    return nullptr;
  }
  CloseHandle(mutex);
  return FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE);
}

int DesktopsOf(HWND main) {
  if (!main) return 0;
  // The count is the property's handle value read as an integer; anything outside
  // 1..PL_MAX_DESKTOPS reads as 0, which PaneCount turns into the fallback.
  auto n = int(UINT_PTR(GetPropA(main, PL_PROP_NUMBER_OF_DESKTOPS)));
  return n >= 1 && n <= PL_MAX_DESKTOPS ? n : 0;
}

}  // namespace pager

namespace {

constexpr UINT_PTR kTimer = 0;
constexpr UINT kTimerMs = 1000;
// The desktop just entered is taken again once its windows have had time to repaint: the picture
// taken when the main program reports it shown may still hold half-drawn windows.
constexpr UINT_PTR kRetakeTimer = 1;
constexpr UINT kRetakeMs = 1000;
constexpr int kCurrentFrame = 2;  // pixels

bool PropFlag(HWND main, const char* format, int desktop) {
  // The desktop number is formatted into the property name; the flag holds while that property
  // exists with a non-null value.
  char name[64];
  wsprintfA(name, format, desktop);
  return GetPropA(main, name) != nullptr;
}

// Stretches a resource bitmap of this module into rect.
bool DrawBitmap(HDC dc, UINT id, const RECT& rect) {
  UniqueGdi bitmap(LoadBitmapA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(id)));
  if (!bitmap) return false;
  BITMAP info{};
  GetObjectA(bitmap.get(), sizeof(info), &info);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return false;
  // The memory DC's original bitmap is selected back before DeleteDC, so the loaded bitmap is no
  // longer selected when it is released.
  HGDIOBJ old = SelectObject(memory, bitmap.get());
  SetStretchBltMode(dc, HALFTONE);
  // With HALFTONE stretching, the brush origin has to be set again afterwards.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  bool ok = StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, 0, 0,
                       info.bmWidth, info.bmHeight, SRCCOPY) != FALSE;
  SelectObject(memory, old);
  DeleteDC(memory);
  return ok;
}

SIZE BitmapSize(UINT id) {
  UniqueGdi bitmap(LoadBitmapA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(id)));
  BITMAP info{};
  // A bitmap that fails to load gives 0 x 0, since info stays zero-filled.
  if (bitmap) GetObjectA(bitmap.get(), sizeof(info), &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

bool CPagerWindow::CreateIn(HWND parent) {
  if (!RegisterWindowClass(PLDB_CLASS_NAME, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW)) return false;
  RECT r{};
  // The window is sized to the parent's whole client area.
  GetClientRect(parent, &r);
  return Create(PLDB_CLASS_NAME, "Plurana DeskBand", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0, parent, r.left, r.top,
                r.right - r.left, r.bottom - r.top) != nullptr;
}


void CPagerWindow::CloseFloatingHost(const char* reason) {
  pldLog(3, "%s", reason);
  HWND parent = GetParent(hwnd());
  // Nothing is posted unless both the parent and the grandparent exist.
  if (HWND grandparent = parent ? GetParent(parent) : nullptr) PostMessageA(grandparent, WM_CLOSE, 0, 0);
}

RECT CPagerWindow::Client() const {
  RECT r{};
  GetClientRect(hwnd(), &r);
  return r;
}

LRESULT CPagerWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: OnCreate(); return 0;
    case WM_DESTROY:
      // Both timers stop with the window, so neither fires into a destroyed window.
      KillTimer(hwnd(), kTimer);
      KillTimer(hwnd(), kRetakeTimer);
      return 0;
    case WM_TIMER:
      if (wp == kTimer) OnTimer();
      if (wp == kRetakeTimer) OnRetake();
      return 0;
    case WM_PAINT: OnPaint(); return 0;
    // The background is never erased: OnPaint covers the whole client area, either with panes
    // spanning it or with a fill.
    case WM_ERASEBKGND: return 0;
    case PL_WM_DESKBAND_SNAPSHOT:
      pager::StoreScreenShot(int(wp));
      RedrawPanes();
      // Only a picture of the current desktop, whose index is 0-based like wp, gets a second take
      // one second later.
      if (HWND main = pager::FindMain(); main && int(wp) == int(UINT_PTR(GetPropA(main, PL_PROP_CURRENT_DESKTOP)))) {
        retake_ = int(wp);
        SetTimer(hwnd(), kRetakeTimer, kRetakeMs, nullptr);
      }
      return 0;
    case PL_WM_DESKBAND_REDRAW: RedrawPanes(); return 0;
    // The cast to short keeps negative x coordinates negative.
    case WM_LBUTTONDOWN: OnLeftClick(short(LOWORD(lp))); return 0;
    case WM_RBUTTONUP: OnRightClick(short(LOWORD(lp))); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (onFocus_) onFocus_(msg == WM_SETFOCUS);
      return 0;
    case WM_COMMAND:
    case WM_SIZE: return 0;
    default: return Default(msg, wp, lp);
  }
}

void CPagerWindow::OnCreate() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  // Only the menu font's height, weight, italic flag and face are copied, with the charset taken
  // from the window's DC; if the query fails, font_ stays empty and text uses the DC's font.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    LOGFONTA face{};
    face.lfHeight = metrics.lfMenuFont.lfHeight;
    face.lfWeight = metrics.lfMenuFont.lfWeight;
    face.lfItalic = metrics.lfMenuFont.lfItalic;
    lstrcpynA(face.lfFaceName, metrics.lfMenuFont.lfFaceName, LF_FACESIZE);
    if (HDC dc = GetDC(hwnd())) {
      face.lfCharSet = BYTE(GetTextCharset(dc));
      ReleaseDC(hwnd(), dc);
    }
    font_.reset(CreateFontIndirectA(&face));
  }
  // The follow timer starts once the window exists.
  SetTimer(hwnd(), kTimer, kTimerMs, nullptr);
}

// Follows the main program: a new message-handler window (a start or a restart) gets the band's
// window as its pager, and the pictures of the old session are dropped.
void CPagerWindow::OnTimer() {
  // A floating band asks its host to close on every tick.
  if (floating_) {
    CloseFloatingHost("CDeskBand::OnTimer: Closing floating instance");
    return;
  }
  HWND main = pager::FindMain();
  // Only a change of window acts: a restarted main program brings a new window, so the panes are
  // repainted once. When it ends, main is null, so the not-started picture appears.
  if (main == lastMain_) return;
  if (main) {
    SetPropA(main, PL_PROP_DESKBAND_WINDOW, hwnd());
    pager::DropScreenShots();
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
  lastMain_ = main;
}

void CPagerWindow::OnRetake() {
  // The retake timer is one-shot: it is killed on its first firing.
  KillTimer(hwnd(), kRetakeTimer);
  HWND main = pager::FindMain();
  // The retake is dropped if another desktop became current during the wait.
  if (!main || retake_ != int(UINT_PTR(GetPropA(main, PL_PROP_CURRENT_DESKTOP)))) return;
  pager::StoreScreenShot(retake_);
  RedrawPanes();
}

void CPagerWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  if (!dc) return;
  if (HWND main = pager::FindMain()) {
    // With no published count, PaneCount still lays out the fallback number of panes.
    const int n = pager::PaneCount(pager::DesktopsOf(main));
    for (int i = 0; i < n; ++i) DrawDesktop(dc, main, i);
  } else {
    DrawNotStarted(dc);
  }
  EndPaint(hwnd(), &ps);
}

// Every pane again, at once, through WM_PAINT.
void CPagerWindow::RedrawPanes() {
  // FALSE skips erasing, and UpdateWindow paints at once instead of waiting for the next WM_PAINT.
  InvalidateRect(hwnd(), nullptr, FALSE);
  UpdateWindow(hwnd());
}

void CPagerWindow::DrawDesktop(HDC dc, HWND main, int i) {
  RECT pane = pager::PaneRect(Client(), pager::DesktopsOf(main), i);
  // Without a picture, the pane is filled and shows "Desktop n", numbered from 1, inset by 2
  // pixels.
  if (!DrawScreenShot(dc, main, pane, i)) {
    FillRect(dc, &pane, GetSysColorBrush(COLOR_WINDOW));
    char text[32];
    wsprintfA(text, "Desktop %d", i + 1);
    HGDIOBJ oldFont = font_ ? SelectObject(dc, font_.get()) : nullptr;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT inner = pane;
    InflateRect(&inner, -2, -2);
    DrawTextA(dc, text, -1, &inner, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_PATH_ELLIPSIS);
    if (oldFont) SelectObject(dc, oldFont);
  }
  // Every pane gets an etched edge, whichever way it was filled.
  DrawEdge(dc, &pane, EDGE_ETCHED, BF_RECT);
  // The current desktop's pane is framed in the selection colour.
  if (main && i == int(UINT_PTR(GetPropA(main, PL_PROP_CURRENT_DESKTOP)))) {
    RECT frame = pane;
    // Each pass frames the rectangle, then shrinks it by one pixel per side, giving a border
    // kCurrentFrame pixels thick.
    for (int k = 0; k < kCurrentFrame; ++k, InflateRect(&frame, -1, -1))
      FrameRect(dc, &frame, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
}

// A desktop behind a password shows the locked picture instead of its screenshot, and so does
// every other desktop while the current one asks for its password on leaving.
bool CPagerWindow::DrawScreenShot(HDC dc, HWND main, const RECT& pane, int i) {
  if (!main) return false;
  const int current = int(UINT_PTR(GetPropA(main, PL_PROP_CURRENT_DESKTOP)));
  // The current pane is never locked. With current = 0 and desktop 0 flagged both protected and
  // on-leave, every other pane shows the locked bitmap, even unprotected ones.
  const bool locked = i != current && (PropFlag(main, PL_PROP_PASSWORD_PROTECTED_FMT, i) ||
                                       (PropFlag(main, PL_PROP_PASSWORD_PROTECTED_FMT, current) &&
                                        PropFlag(main, PL_PROP_PASSWORD_ON_LEAVE_FMT, current)));
  // A locked pane needs no stored picture.
  if (!locked && !pager::HasScreenShot(i)) {
    pldLog(5, "CDeskBand::DrawScreenShot: No screenshot (DC) exists for Desktop");
    return false;
  }
  if (pane.right <= pane.left || pane.bottom <= pane.top) {
    pldLog(1, "CDeskBand::DrawScreenShot: Bad pane rectangle");
    return false;
  }
  if (locked ? DrawBitmap(dc, IDB_LOCKED, pane) : pager::DrawStoredShot(dc, pane, i)) return true;
  pldLog(1, "CDeskBand::DrawScreenShot: Failed to draw the picture");
  return false;
}

// The not-started picture, centred; a dimension larger than the window is fitted to it.
void CPagerWindow::DrawNotStarted(HDC dc) {
  RECT client = Client();
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SIZE size = BitmapSize(IDB_NOT_STARTED);
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  // Each dimension is clipped separately. The 236 x 47 picture in a 300 x 40 client becomes 236 x
  // 40 at left 32, top 0. In 200 x 30 it is stretched to fill the client.
  const int w = size.cx > cw ? cw : size.cx, h = size.cy > ch ? ch : size.cy;
  RECT r{client.left + (cw - w) / 2, client.top + (ch - h) / 2, 0, 0};
  r.right = r.left + w;
  r.bottom = r.top + h;
  DrawBitmap(dc, IDB_NOT_STARTED, r);
}

void CPagerWindow::OnLeftClick(int x) {
  HWND main = pager::FindMain();
  if (!main) {
    OfferStart();
    return;
  }
  const int pane = pager::PaneFromPoint(Client(), pager::DesktopsOf(main), x);
  // Pane 0 means the click fell outside every pane or no desktop count is published.
  if (pane == 0) return;
  const int current = int(UINT_PTR(GetPropA(main, PL_PROP_CURRENT_DESKTOP)));
  // The desktop being left is photographed first, so its pane shows it as it was left. Clicking
  // the current pane only repaints; any other pane posts its 1-based number.
  pager::StoreScreenShot(current);
  if (pane - 1 == current) RedrawPanes();
  else PostMessageA(main, PL_WM_EXTERNAL, EXT_HOTKEY, pane);
}

void CPagerWindow::OnRightClick(int x) {
  HWND main = FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE);
  const int pane = pager::PaneFromPoint(Client(), pager::DesktopsOf(main), x);
  // The desktop menu is asked for with the 0-based index, unlike the 1-based switch request.
  if (main && pane > 0) PostMessageA(main, PL_WM_EXTERNAL, EXT_DESKTOP_MENU, pane - 1);
}

void CPagerWindow::OfferStart() {
  if (MessageBoxA(hwnd(), "Plurana is not started, would you like to start it now?", "Start Plurana?",
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::string folder;
  CReg root(PL_REG_ROOT, HKEY_CURRENT_USER, KEY_READ, CReg::Missing::Fail);
  // Without a non-empty InstallDir value, nothing is launched.
  if (!root.IsOpen() || !root.ReadString("InstallDir", folder) || folder.empty()) {
    pldLog(1, "CDeskBand::OnLButtonDown: No InstallDir, Plurana not started");
    return;
  }
  std::string program = folder + "\\pl.exe";
  // The program runs with its install folder as working directory.
  ShellExecuteA(hwnd(), "open", program.c_str(), nullptr, folder.c_str(), SW_SHOW);
}
