/*
 * Two kinds of cross-process reading happen here. Tray icons are found by asking each tooltip
 * control of the process that owns "Shell_TrayWnd" about its first tool, through a buffer
 * allocated in that process, and the icon's look is checked by drawing pl.exe's icon resources
 * into one 16 x 16 bitmap and copying the screen into another. Menus of other threads are read by
 * hooking the target thread with menuprobe.dll and sending it a registered message. The answer
 * comes back as WM_COPYDATA to a hidden window of this thread, which stores it in g_menuText while
 * SendMessageTimeoutA waits.
 */
#include "TrayReader.h"
#include "RemoteBuffer.h"
#include <commctrl.h>
#include <stdio.h>
#include <algorithm>
#include "MenuProbe.h"
#include "RemoteBuffer.h"
#include "TestSupport.h"

namespace e2e {
namespace {

// Carries the wanted process and class into Collect through EnumWindows' LPARAM and gathers the
// matches.
struct Search {
  DWORD pid;
  const char* className;
  std::vector<HWND> found;
};

// Returns TRUE for every window, so the enumeration never stops early. Class names are compared
// case-insensitively.
BOOL CALLBACK Collect(HWND w, LPARAM lp) {
  auto* search = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char name[64] = "";
  GetClassNameA(w, name, sizeof(name));
  if (pid == search->pid && !lstrcmpiA(name, search->className)) search->found.push_back(w);
  return TRUE;
}

// EnumWindows visits only top-level windows; tooltip and menu windows are top-level, so they are
// found.
std::vector<HWND> WindowsOf(DWORD pid, const char* className) {
  Search search{pid, className, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::vector<TrayIcon> ReadTrayIcons() {
  std::vector<TrayIcon> icons;
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  DWORD pid = 0;
  if (!tray || !GetWindowThreadProcessId(tray, &pid)) return icons;
  // One 4096-byte block holds the TOOLINFOA at offset 0 and the tip text at offset kText (1024).
  // The 512 bytes asked of TTM_GETTEXTA end well inside the block.
  RemoteBuffer remote(pid, 4096);
  if (!remote.Valid()) return icons;
  constexpr size_t kText = 1024;
  POINT origin{0, 0};
  ClientToScreen(tray, &origin);
  for (HWND tooltip : WindowsOf(pid, TOOLTIPS_CLASSA)) {
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    // cbSize must already be set in the remote copy, and TTM_ENUMTOOLSA with index 0 fills in this
    // control's first tool.
    remote.Write(0, &info, sizeof(info));
    if (!SendMessageA(tooltip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(remote.At(0)))) continue;
    remote.Read(0, &info, sizeof(info));
    // Skips tools that belong to another window and icons not on show.
    if (info.hwnd != tray || IsRectEmpty(&info.rect)) continue;
    // Points the text at the remote buffer and empties it first, so a failed TTM_GETTEXTA reads as
    // an empty tip.
    info.lpszText = remote.At(kText);
    remote.Write(0, &info, sizeof(info));
    remote.Write(kText, "", 1);
    SendMessageA(tooltip, TTM_GETTEXTA, 512, reinterpret_cast<LPARAM>(remote.At(0)));
    char text[512] = "";
    // Reading one byte less than the array keeps the local text terminated.
    remote.Read(kText, text, sizeof(text) - 1);
    TrayIcon icon{info.rect, text};
    // The tool rectangle is in the tray's client coordinates; adding the client origin makes it
    // screen coordinates.
    OffsetRect(&icon.rect, origin.x, origin.y);
    icons.push_back(icon);
  }
  std::sort(icons.begin(), icons.end(), [](const TrayIcon& a, const TrayIcon& b) { return a.rect.left < b.rect.left; });
  return icons;
}

std::vector<std::string> TrayTips() {
  std::vector<std::string> tips;
  for (const TrayIcon& icon : ReadTrayIcons()) tips.push_back(icon.tip);
  return tips;
}

HICON LoadPluranaIcon(int id) {
  // Loaded once as a data file for its resources and kept for the life of the process.
  static HMODULE module = LoadLibraryExA(plt::BinPath("pl.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

namespace {

// 16 x 16 pixels of a 32-bit DIB section.
struct Pixels {
  HDC dc = CreateCompatibleDC(nullptr);
  DWORD* bits = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Pixels() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 16;
    // A negative height makes the rows top-down, so bits[y * 16 + x] is row y counted from the
    // top.
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Pixels() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Drops the top byte so only the colour is compared.
  DWORD At(int x, int y) const { return bits[y * 16 + x] & 0xFFFFFF; }
};

}  // namespace

bool IconShows(const TrayIcon& icon, const std::vector<int>& layers, std::string* why) {
  // Centres the 16 x 16 icon in its place, e.g. a place 24 pixels wide gives left + 4.
  int left = icon.rect.left + (icon.rect.right - icon.rect.left - 16) / 2;
  int top = icon.rect.top + (icon.rect.bottom - icon.rect.top - 16) / 2;
  // Another window (the fake shell's desktop, shown again by a switch) may cover the taskbar:
  // then raise the tray, which repaints, and let the caller look again.
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  if (WindowFromPoint(POINT{left + 8, top + 8}) != tray) {
    SetWindowPos(tray, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (why) *why = "the tray is covered";
    return false;
  }
  HDC screen = GetDC(nullptr);
  Pixels shown;
  BitBlt(shown.dc, 0, 0, 16, 16, screen, left, top, SRCCOPY);
  // The corner of the place stands in for the tray's background behind the icon.
  COLORREF background = GetPixel(screen, icon.rect.left, icon.rect.top);
  ReleaseDC(nullptr, screen);

  Pixels expected;
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, 16, 16};
  FillRect(expected.dc, &all, brush);
  DeleteObject(brush);
  // Later ids are drawn over earlier ones.
  for (int id : layers) {
    HICON layer = LoadPluranaIcon(id);
    // A missing resource answers false and leaves `why` untouched.
    if (!layer) return false;
    DrawIconEx(expected.dc, 0, 0, layer, 16, 16, 0, nullptr, DI_NORMAL);
    DestroyIcon(layer);
  }
  int differing = 0;
  char first[96] = "";
  // Every differing pixel is counted, but only the first one is described.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (shown.At(x, y) != expected.At(x, y) && differing++ == 0)
        snprintf(first, sizeof(first), "(%d, %d) shows %06lx, expected %06lx", x, y, shown.At(x, y), expected.At(x, y));
  if (differing) {
    if (why) *why = std::to_string(differing) + " pixels differ, first " + first;
    // Wine's tray does not always repaint a place whose icon moved: have it painted afresh for
    // the caller's next look.
    RECT place = icon.rect;
    // Converts the screen rectangle into the tray's client coordinates, which InvalidateRect
    // needs.
    MapWindowPoints(nullptr, tray, reinterpret_cast<POINT*>(&place), 2);
    InvalidateRect(tray, &place, TRUE);
  }
  return differing == 0;
}

// "#32768" is the system class of menu windows; the first visible one is returned.
HWND FindPopupMenu(DWORD pid) {
  for (HWND w : WindowsOf(pid, "#32768"))
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

namespace {

// Filled by ReceiveMenu and cleared and returned by ProbeMenu.
std::string g_menuText;

LRESULT CALLBACK ReceiveMenu(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    // strnlen keeps the copy within cbData even when the text has no terminator.
    if (data && data->dwData == MENUPROBE_COPYDATA && data->cbData > 0 && data->lpData)
      g_menuText.assign(static_cast<const char*>(data->lpData), strnlen(static_cast<const char*>(data->lpData), data->cbData));
    return TRUE;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

namespace {

// Sends a probe message to a window of another thread (hooked for it) and returns the text answer.
std::string ProbeMenu(HWND menuWindow, LPARAM which, const char* probeMessage = MENUPROBE_MESSAGE) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ReceiveMenu;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "PLTestMenuReceiver";
  // A repeated registration fails but leaves the class usable.
  RegisterClassA(&cls);
  HWND receiver = CreateWindowA(cls.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, cls.hInstance, nullptr);
  DWORD tid = GetWindowThreadProcessId(menuWindow, nullptr);
  // The procedure's address inside the DLL (taking &MenuProbeHook would give the import thunk).
  HMODULE probe = LoadLibraryA("menuprobe.dll");
  // The decorated stdcall name, whose three arguments take 12 bytes.
  auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "MenuProbeHook@12")));
  HHOOK hook = proc ? SetWindowsHookExA(WH_CALLWNDPROC, proc, probe, tid) : nullptr;
  g_menuText.clear();
  if (hook && receiver) {
    DWORD_PTR result = 0;
    // While waiting, this thread handles sent messages, so the WM_COPYDATA reply arrives before
    // this call returns.
    SendMessageTimeoutA(menuWindow, RegisterWindowMessageA(probeMessage), WPARAM(receiver), which,
                        SMTO_ABORTIFHUNG, 20000, &result);
  }
  // Cleans up in every case; the result is empty when no reply came.
  if (hook) UnhookWindowsHookEx(hook);
  if (receiver) DestroyWindow(receiver);
  if (probe) FreeLibrary(probe);
  return g_menuText;
}

}  // namespace

std::string ReadPopupMenu(HWND menuWindow) { return ProbeMenu(menuWindow, 0); }
std::string ReadSystemMenu(HWND window) { return ProbeMenu(window, MENUPROBE_SYSTEM_MENU); }
std::string RunBadMenuCommands(HWND window) { return ProbeMenu(window, 0, MENUPROBE_BAD_COMMANDS); }

}  // namespace e2e
