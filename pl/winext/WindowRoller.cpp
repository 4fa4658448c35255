/*
 * Rolls other processes' windows up to their caption height and back down. RollWindow rejects
 * consoles and this process's own windows, then shrinks the window to CaptionOnlyHeight, appends a
 * marker naming the roll hot key to its title, and records the full height and a rolled-up flag as
 * window properties. Rolling down reads that height back, clears the flag and cuts the title at
 * the marker.
 */
#include "WindowRoller.h"
#include <algorithm>
#include <string.h>
#include "HotKeys.h"
#include "SehGuard.h"
#include "WindowQuery.h"
#include "plDebug.h"
#include "plWire.h"

namespace {

// RolledDownTitle cuts at the first occurrence of this text.
constexpr const char* kRolledMarker = " (Rolled up - press ";

bool IsConsole(HWND w) {
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof(cls));
  return !strcmp(cls, "tty") || !strcmp(cls, "ConsoleWindowClass");
}

std::string TitleOf(HWND w) {
  char title[1024] = "";
  GetWindowTextA(w, title, sizeof(title));  // the stored text: no message to the window
  return title;
}

// The number is stored as the handle value; 0 reads back as a null property, the same as one never
// set.
void SetNumber(HWND w, const char* name, UINT_PTR value) { SetPropA(w, name, reinterpret_cast<HANDLE>(value)); }

}  // namespace

std::string CWindowRoller::RolledUpTitle(const std::string& title, const std::string& hotKeyName) {
  return title + kRolledMarker + hotKeyName + " to roll down)";
}

std::string CWindowRoller::RolledDownTitle(const std::string& title) {
  size_t at = title.find(kRolledMarker);
  return at == std::string::npos ? title : title.substr(0, at);
}

int CWindowRoller::CaptionOnlyHeight(DWORD style, DWORD exStyle) {
  // WS_CAPTION is two style bits (border and dialog frame); both must be set.
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  // Only the height of the adjusted rectangle is used; the width of 100 is arbitrary. For example,
  // a caption of 20 and frames of 4 give 28.
  RECT r{0, 0, 100, 0};
  // The system's own measure of caption and frames (no menu bar: rolled up, it is not shown).
  if (!AdjustWindowRectEx(&r, style & ~WS_MINIMIZE & ~WS_MAXIMIZE, FALSE, exStyle)) return 0;
  return int(r.bottom - r.top);
}

bool CWindowRoller::Fail(const char* why) const {
  MessageBeep(0);
  pldLog(4, "Leaving CPLMain::RollWindow=FALSE (%s)", why);
  return false;
}

void CWindowRoller::SetTitle(HWND w, const std::string& title) const {
  DWORD_PTR ignored = 0;
  // SMTO_ABORTIFHUNG and the time limit keep a hung window from blocking this thread; the result
  // is ignored.
  SendMessageTimeoutA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()), SMTO_ABORTIFHUNG,
                      IHooksChannel::AnswerLimit(settings_.global.windowTimeout), &ignored);
}

bool CWindowRoller::RollWindow(HWND w, bool up) {
  pldLog(4, "Entered CPLMain::RollWindow(%X, %d)", unsigned(UINT_PTR(w)), int(up));
  return PL_GUARD(false, [&]() -> bool {
    if (!w || !IsWindow(w)) return Fail("Invalid window");
    if (IsConsole(w)) return Fail("Console window");
    // A roll request from another process may name one of this program's windows: renaming the
    // message-handler window would hide it from every program that finds it by its title.
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId()) return Fail("Plurana window");
    const bool rolledUp = GetPropA(w, PL_PROP_ROLLED_UP) != nullptr;
    if (rolledUp == up) {
      pldLog(4, "Leaving CPLMain::RollWindow=TRUE (Already %s)", up ? "up" : "down");
      return true;
    }
    RECT r{};
    GetWindowRect(w, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Asynchronous, so the resize runs on the window's own thread without waiting for it.
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    if (up) {
      int rolled = CaptionOnlyHeight(DWORD(GetWindowLongA(w, GWL_STYLE)), DWORD(GetWindowLongA(w, GWL_EXSTYLE)));
      if (!rolled) return Fail("No caption");
      SetWindowPos(w, nullptr, 0, 0, width, rolled, flags);
      SetTitle(w, RolledUpTitle(TitleOf(w), GetHotKeyName(settings_.global.rollHotKey)));
      SetNumber(w, PL_PROP_ROLL_DOWN_HEIGHT, UINT_PTR(height));
      SetNumber(w, PL_PROP_ROLLED_UP, 1);
    } else {
      // Without a kept height, GetPropA gives null, so the size stays unchanged.
      auto kept = int(UINT_PTR(GetPropA(w, PL_PROP_ROLL_DOWN_HEIGHT)));
      if (kept > 0) SetWindowPos(w, nullptr, 0, 0, width, kept, flags);
      SetNumber(w, PL_PROP_ROLLED_UP, 0);
      std::string title = TitleOf(w);
      std::string restored = RolledDownTitle(title);
      // A title without the marker comes back unchanged, so no message is sent.
      if (restored != title) SetTitle(w, restored);
    }
    pldLog(4, "Leaving CPLMain::RollWindow=TRUE");
    return true;
  });
}
