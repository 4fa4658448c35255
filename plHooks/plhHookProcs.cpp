// The three system-wide hook procedures. They run on the threads of every hooked process for every
// message: each reads the hook data under the fault guard, decides (a verdict) whether the message
// is one it watches, posts a notification to the main program and passes the call on. Nothing here
// sends, waits, allocates or touches the registry on the common path; bad hook data (null or
// unreadable pointers, dead windows) is logged at level 4 and passed on unchanged.
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhState.h"

namespace {

// The properties a destroyed window loses, so that a later window with the same handle starts
// clean ("Relocated" twice, as the main program may set it again while the others go).
const char* const kTrackingProperties[] = {PL_PROP_RELOCATED, PL_PROP_ROLLED_UP,    PL_PROP_ROLL_DOWN_HEIGHT,
                                           PL_PROP_SYSMENU,   PL_PROP_CREATED,      PL_PROP_DESKTOP_MAP,
                                           PL_PROP_IGNORED,   PL_PROP_RELOCATED};

// What a hook procedure does with one message after looking at it.
struct Verdict {
  UINT code = 0;             // notification to post (0: none)
  LPARAM value = 0;          // its argument
  bool afterPassOn = false;  // post only after the next hook has run (WM_ACTIVATE)
};

Verdict Report(UINT code, LPARAM value, bool afterPassOn = false) { return Verdict{code, value, afterPassOn}; }

// A key counts as pressed only when it is down now and was pressed since the previous query
// (exactly 0x8001). Wine keeps the pressed-since bit only on the side-specific keys of Ctrl and
// Shift, so those are asked when the generic key gives no answer.
bool KeyDownAndPressedSince(int key) { return USHORT(GetAsyncKeyState(key)) == 0x8001; }

bool KeyPressed(int key) {
  if (KeyDownAndPressedSince(key)) return true;
  switch (key) {
    case VK_CONTROL: return KeyDownAndPressedSince(VK_LCONTROL) || KeyDownAndPressedSince(VK_RCONTROL);
    case VK_SHIFT: return KeyDownAndPressedSince(VK_LSHIFT) || KeyDownAndPressedSince(VK_RSHIFT);
  }
  return false;
}

bool HasProperty(HWND w, const char* name) { return GetPropA(w, name) != nullptr; }

void RemoveTrackingProperties(HWND w) {
  for (const char* name : kTrackingProperties) RemovePropA(w, name);
}

// A window painted while its parent (or owner) is hidden was opened for a window of another
// desktop: the main program reroutes it there.
Verdict OrphanTest(HWND w) {
  if (g_plh.m_bSwitching || !g_plh.m_bOrphanTracking) return {};
  HWND up = GetParent(w);
  if (!up) up = GetWindow(w, GW_OWNER);
  if (up && IsWindow(up) && !IsWindowVisible(up)) return Report(EXT_REROUTE_POPUP, LPARAM(w));
  return {};
}

Verdict ActivationReport(HWND w, WPARAM state) {
  if (g_plh.m_bSwitching) return {};
  return Report(LOWORD(state) == WA_INACTIVE ? EXT_WINDOW_DEACTIVATED : EXT_WINDOW_ACTIVATED, LPARAM(w), true);
}

bool Live(HWND w) { return w && IsWindow(w); }

// ---- Sent messages (WH_CALLWNDPROC)

bool WatchedWhenSent(UINT message) {
  switch (message) {
    case WM_DESTROY: case WM_SIZE: case WM_ACTIVATE: case WM_SETTINGCHANGE: case WM_DISPLAYCHANGE:
    case WM_NCPAINT: case WM_SYSCOMMAND: case WM_POWERBROADCAST:
      return true;
  }
  return false;
}

Verdict ExamineSent(LPARAM data) {
  auto* p = reinterpret_cast<const CWPSTRUCT*>(data);
  if (!p) {
    pldLog(4, "Leaving plhWinProcIntercept (Zero lParam value)");
    return {};
  }
  if (IsBadReadPtr(p, sizeof(CWPSTRUCT))) {
    pldLog(4, "Leaving plhWindProcIntercept (Bad CWPSTRUCT pointer %X", unsigned(data));
    return {};
  }
  const CWPSTRUCT m = *p;
  if (!WatchedWhenSent(m.message)) return {};
  if (!Live(m.hwnd)) {
    pldLog(4, "Leaving plhWinProcIntercept (Bad window %X)", unsigned(UINT_PTR(m.hwnd)));
    return {};
  }
  if (plhIsPlurana()) return {};
  switch (m.message) {
    case WM_DESTROY:
      RemoveTrackingProperties(m.hwnd);
      return {};
    case WM_SIZE:
      return m.wParam == SIZE_MAXIMIZED ? Report(EXT_ROLL_DOWN, LPARAM(m.hwnd)) : Verdict{};
    case WM_ACTIVATE:
      return ActivationReport(m.hwnd, m.wParam);
    case WM_SETTINGCHANGE:
      return m.wParam == SPI_SETWORKAREA ? Report(EXT_WORKAREA_CHANGE, m.lParam) : Verdict{};
    case WM_DISPLAYCHANGE:
      return Report(EXT_DISPLAY_CHANGE, 0);
    case WM_NCPAINT:
      return OrphanTest(m.hwnd);
    case WM_SYSCOMMAND:
      if ((m.wParam & 0xFFF0) == SC_SCREENSAVE) pldLog(3, "Screensaver started");
      return {};
    case WM_POWERBROADCAST:
      return Report(EXT_POWER, LPARAM(m.wParam));
  }
  return {};
}

// ---- Queued messages (WH_GETMESSAGE)

bool WatchedWhenQueued(UINT message) {
  switch (message) {
    case WM_CREATE: case WM_DESTROY: case WM_SIZE: case WM_ACTIVATE: case WM_ENDSESSION:
    case WM_SETTINGCHANGE: case WM_DISPLAYCHANGE: case WM_NCPAINT: case WM_NCLBUTTONDOWN:
    case WM_NCMBUTTONDOWN: case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_SYSCOMMAND:
    case WM_RBUTTONDOWN:
      return true;
  }
  return message == plhRequestMessage();
}

// The message never reaches its window.
void Swallow(MSG* p) {
  if (!IsBadWritePtr(p, sizeof(MSG))) p->message = WM_NULL;
}

Verdict OpenMenuInstead(MSG* p) {
  plhDoMenu(p->hwnd);
  Swallow(p);
  return {};
}

Verdict ExamineQueued(LPARAM data) {
  auto* p = reinterpret_cast<MSG*>(data);
  if (!p || IsBadReadPtr(p, sizeof(MSG))) return {};
  const MSG m = *p;
  const bool own = plhIsPlurana();
  if (own ? m.message != WM_NCRBUTTONDOWN : !WatchedWhenQueued(m.message)) return {};
  if (!Live(m.hwnd)) return {};
  if (own) {
    if (m.hwnd != g_plh.m_hToolBarWindow) return {};
    Swallow(p);
    return Report(EXT_TOOLBAR_CONTEXT, m.lParam);
  }
  if (m.message == plhRequestMessage()) {
    if (plhCarryOutRequest(m.hwnd, m.wParam, m.lParam)) Swallow(p);
    return {};
  }
  switch (m.message) {
    case WM_CREATE:
      return HasProperty(m.hwnd, PL_PROP_CREATED) ? Verdict{} : Report(EXT_WINDOW_CREATED, LPARAM(m.hwnd));
    case WM_DESTROY:
      if (GetWindowLongA(m.hwnd, GWL_STYLE) & WS_CHILD) return {};
      RemoveTrackingProperties(m.hwnd);
      return Report(EXT_WINDOW_DESTROYED, LPARAM(m.hwnd));
    case WM_SIZE:
      return m.wParam == SIZE_MAXIMIZED ? Report(EXT_ROLL_DOWN, LPARAM(m.hwnd)) : Verdict{};
    case WM_ACTIVATE:
      return ActivationReport(m.hwnd, m.wParam);
    case WM_ENDSESSION:
      // Reported once for the life of the shared section, whichever process sees it first.
      if (m.wParam && InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_plh.m_bEndSessionReported), TRUE) == FALSE)
        return Report(EXT_SHUTDOWN, LPARAM(m.hwnd));
      return {};
    case WM_SETTINGCHANGE:
      return m.wParam == SPI_SETWORKAREA ? Report(EXT_WORKAREA_CHANGE, m.lParam) : Verdict{};
    case WM_DISPLAYCHANGE:
      return Report(EXT_DISPLAY_CHANGE, m.lParam);
    case WM_NCPAINT:
      return OrphanTest(m.hwnd);
    case WM_NCLBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      return m.wParam == HTCAPTION && KeyPressed(VK_CONTROL) ? OpenMenuInstead(p) : Verdict{};
    case WM_NCLBUTTONDBLCLK:
      if (m.wParam != HTCAPTION || !HasProperty(m.hwnd, PL_PROP_ROLLED_UP)) return {};
      Swallow(p);
      return Report(EXT_ROLL_DOWN, LPARAM(m.hwnd));
    case WM_NCRBUTTONDOWN:
      if (m.wParam != HTCAPTION) return {};
      if (KeyPressed(VK_CONTROL)) OpenMenuInstead(p);
      plhAddToSystemMenu(m.hwnd);
      return {};
    case WM_SYSCOMMAND:
      if ((m.wParam & 0xFFF0) == PL_SC_WINDOWEXTENSION) return OpenMenuInstead(p);
      if ((m.wParam & 0xFFF0) == SC_SCREENSAVE) pldLog(3, "Screensaver started");
      return {};
    case WM_RBUTTONDOWN:
      return KeyPressed(VK_CONTROL) && KeyPressed(VK_SHIFT) ? OpenMenuInstead(p) : Verdict{};
  }
  return {};
}

// ---- Minimise and maximise (WH_CBT)

// Shift + minimise/maximise rolls the window up or down instead; a rolled-up window is neither
// minimised nor maximised. Returns the code to post, 0 to let the change happen.
UINT ExamineMinMax(HWND w) {
  if (!Live(w)) return 0;
  bool rolledUp = HasProperty(w, PL_PROP_ROLLED_UP);
  if (KeyPressed(VK_SHIFT) || USHORT(GetKeyState(VK_SHIFT)) == 0x8001) return rolledUp ? EXT_ROLL_DOWN : EXT_ROLL_UP;
  return rolledUp ? UINT(EXT_ROLL_UP) : 0u;
}

// Runs the verdict around the next hook: posts before passing on, or after it for WM_ACTIVATE.
LRESULT Conclude(const Verdict& v, HHOOK next, int code, WPARAM wParam, LPARAM lParam) {
  if (v.code && !v.afterPassOn) plhNotify(v.code, v.value);
  LRESULT result = CallNextHookEx(next, code, wParam, lParam);
  if (v.code && v.afterPassOn) plhNotify(v.code, v.value);
  return result;
}

}  // namespace

void plhNotify(UINT code, LPARAM value) {
  HWND to = g_plh.m_hNotifyWindow;
  if (to) PostMessageA(to, PL_WM_EXTERNAL, code, value);
}

extern "C" LRESULT CALLBACK plhWinProcIntercept(int code, WPARAM wParam, LPARAM lParam) {
  Verdict v;
  if (g_plh.m_bHooking && code >= 0) v = PLD_GUARD(Verdict{}, [&] { return ExamineSent(lParam); });
  return Conclude(v, g_plh.m_hWinProcHook, code, wParam, lParam);
}

extern "C" LRESULT CALLBACK plhMsgProcIntercept(int code, WPARAM wParam, LPARAM lParam) {
  if (!m_bInitialised && !plhIsPlurana()) m_bInitialised = TRUE;
  Verdict v;
  // A message only looked at (PeekMessage without PM_REMOVE) comes by again when it is removed;
  // acting on both would carry out a request twice.
  if (g_plh.m_bHooking && code >= 0 && (wParam & PM_REMOVE))
    v = PLD_GUARD(Verdict{}, [&] { return ExamineQueued(lParam); });
  return Conclude(v, g_plh.m_hMsgProcHook, code, wParam, lParam);
}

extern "C" LRESULT CALLBACK plhCbtIntercept(int code, WPARAM wParam, LPARAM lParam) {
  if (g_plh.m_bHooking && code == HCBT_MINMAX && !plhIsPlurana()) {
    UINT roll = PLD_GUARD(0u, [&] { return ExamineMinMax(reinterpret_cast<HWND>(wParam)); });
    if (roll) {
      plhNotify(roll, LPARAM(wParam));
      return 1;
    }
  }
  return CallNextHookEx(g_plh.m_hCbtHook, code, wParam, lParam);
}
