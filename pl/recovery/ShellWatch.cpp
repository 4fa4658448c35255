/*
 * Runs a repeating check-shell timer on main_ that looks for the taskbar and the desktop window,
 * every 5 s while both are found and every second while either is missing. When either handle
 * changes, the old handle is swapped for the new one in each slot's window list, with its desktop
 * map and recovery record, the new handle is written back through the references given to the
 * constructor, and the configured actions run. The one-shot recovery timers from Schedule fire
 * after 500 ms and are killed on first delivery. OnTimer returns false for timers it does not own,
 * and Stop kills all four.
 */
#include "ShellWatch.h"
#include <algorithm>
#include "SehGuard.h"
#include "plDebug.h"
#include "plWire.h"

namespace {

constexpr UINT kNormalPeriodMs = 5000;
constexpr UINT kMissingPeriodMs = 1000;  // while the taskbar or the desktop window is missing
constexpr UINT kRecoveryDelayMs = 500;
// The second icon name a context-menu handler of an old shell may have left on the main window.
constexpr UINT_PTR kLeftOverIconName = PL_ICON_NAME_PROP_BASE + 1;

struct LeftOver {
  std::string name;
  bool found = false;
};

// Matches by the property's value, not by its name, and copies the name of the first string-named
// match.
BOOL CALLBACK FindLeftOver(HWND, LPSTR name, HANDLE value, ULONG_PTR param) {
  auto* search = reinterpret_cast<LeftOver*>(param);
  if (UINT_PTR(value) != kLeftOverIconName || IS_INTRESOURCE(name)) return TRUE;
  search->name.assign(name, strnlen(name, 1024));
  search->found = true;
  return FALSE;
}

}  // namespace

CShellWatch::CShellWatch(CDeskModel& model, const CUiState& ui, HWND& shellWindow, HWND& desktopWindow,
                         ShellWatchActions actions)
    : model_(model), ui_(ui), shellWindow_(shellWindow), desktopWindow_(desktopWindow), actions_(std::move(actions)) {}

void CShellWatch::Start() {
  // period_ follows the timer's real period so that Period can skip needless resets.
  period_ = kNormalPeriodMs;
  SetTimer(main_, PL_TIMER_CHECK_SHELL, kNormalPeriodMs, nullptr);
}

void CShellWatch::Stop() {
  for (UINT_PTR id : {PL_TIMER_CHECK_SHELL, PL_TIMER_DISPLAY_CHANGE, PL_TIMER_RESUME, PL_TIMER_WORKAREA_CHANGE})
    KillTimer(main_, id);
}

// Setting an id again before it fires restarts its 500 ms, so a burst of changes gives one
// recovery run.
void CShellWatch::Schedule(UINT_PTR timer) { SetTimer(main_, timer, kRecoveryDelayMs, nullptr); }

bool CShellWatch::OnTimer(UINT_PTR id) {
  // A question box of a running switch lets timers through: the watch waits for the switch's end
  // (a one-shot timer stays set and comes again).
  if (ui_.Switching() && (id == PL_TIMER_CHECK_SHELL || (id >= PL_TIMER_DISPLAY_CHANGE && id <= PL_TIMER_WORKAREA_CHANGE)))
    return true;
  const char* what = nullptr;
  switch (id) {
    case PL_TIMER_CHECK_SHELL:
      PL_GUARD_VOID([&] { CheckShell(); });
      return true;
    case PL_TIMER_DISPLAY_CHANGE: what = "OnTimer: Executing Display Change"; break;
    case PL_TIMER_RESUME: what = "OnTimer: Executing Resume Recovery"; break;
    case PL_TIMER_WORKAREA_CHANGE: what = "OnTimer: Executing Workarea Resize Recovery"; break;
    default: return false;
  }
  // The timer is killed before the work, so each Schedule gives one run even when an action
  // faults.
  KillTimer(main_, id);
  pldLog(3, "%s", what);
  PL_GUARD_VOID([&] {
    // Only a display change moves the toolbar; all three recovery timers reload the icons.
    if (id == PL_TIMER_DISPLAY_CHANGE && actions_.moveToolBarOnScreen) actions_.moveToolBarOnScreen();
    if (actions_.reloadIcons) actions_.reloadIcons();
  });
  return true;
}

void CShellWatch::ReplaceWindow(HWND old, HWND now) {
  // Slots run from 0 through PL_GLOBAL_DESKTOP inclusive, and a null old handle changes nothing.
  for (int slot = 0; slot <= PL_GLOBAL_DESKTOP; ++slot) {
    auto& windows = model_.Slot(slot).windows;
    if (!old || std::find(windows.begin(), windows.end(), old) == windows.end()) continue;
    std::replace(windows.begin(), windows.end(), old, now);
    model_.UpdateDesktopMap(now, slot, false);
    model_.WriteRecoveryRecord(slot);
  }
}

void CShellWatch::RemoveLeftOverIconName() {
  LeftOver search;
  EnumPropsExA(main_, &FindLeftOver, reinterpret_cast<LPARAM>(&search));
  if (search.found) RemovePropA(main_, search.name.c_str());
}

// SetTimer on an existing id restarts its countdown, so an unchanged period is left alone rather
// than reset on every check.
void CShellWatch::Period(UINT ms) {
  if (ms == period_) return;
  period_ = ms;
  SetTimer(main_, PL_TIMER_CHECK_SHELL, ms, nullptr);
}

void CShellWatch::CheckShell() {
  HWND shell = FindWindowA("Shell_TrayWnd", nullptr);
  // While the taskbar is missing, the desktop window is not looked at on this pass.
  if (!shell) {
    Period(kMissingPeriodMs);
    return;
  }
  bool changed = false;
  if (shell != shellWindow_ && IsWindow(shell)) {
    pldLog(3, "CPLMain::CheckShell: Shell window changed");
    RemoveLeftOverIconName();
    ReplaceWindow(shellWindow_, shell);
    if (actions_.addTrayIcons) actions_.addTrayIcons();
    // shellWindow_ refers to the owner's handle, so the owner sees the new taskbar too.
    shellWindow_ = shell;
    changed = true;
  }
  HWND desktop = FindWindowA("Progman", "Program Manager");
  if (!desktop) {
    Period(kMissingPeriodMs);
    return;
  }
  // Both found: back to the normal pace (also when nothing changed since the taskbar came back).
  Period(kNormalPeriodMs);
  if (desktop != desktopWindow_ && IsWindow(desktop)) {
    pldLog(3, "CPLMain::CheckShell: Desktop window changed");
    ReplaceWindow(desktopWindow_, desktop);
    desktopWindow_ = desktop;
    changed = true;
  }
  // The desktop style and the icons are redone only after one of the two windows changed.
  if (!changed) return;
  if (actions_.applyDesktopStyle) actions_.applyDesktopStyle();
  if (actions_.reloadIcons) actions_.reloadIcons();
}
