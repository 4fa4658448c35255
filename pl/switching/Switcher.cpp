/*
 * Carries out a desktop switch on the UI thread. SwitchToDesktop checks the request and opens the
 * progress dialog. SwitchToDesktopA verifies passwords and runs HideDesktop; SwitchToDesktopB
 * applies the wallpaper, system windows, current desktop and screen mode, then runs ShowDesktop.
 * Hiding and showing send asynchronous commands and poll the windows through PollUntilDone, which
 * asks the user whether to go on when a limit passes. Showing hands each thread's windows to
 * showBatches_ and restores the stacking through zOrder_, and every stage reports to progress_
 * rows inside PL_GUARD, which turns a fault into a false result.
 */
#include "Switcher.h"
#include <shellapi.h>
#include <algorithm>
#include "MoveCopy.h"
#include "Reg.h"
#include "TcxMsgBox.h"
#include "framework/Window.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhShowBatch.h"

namespace {

// Show and hide commands are re-sent at this period; completion is checked much more often so
// that a switch ends as soon as the windows have obeyed.
constexpr DWORD kResendMs = 100;
// The sleep between polls: short enough that a switch ends almost as soon as the last window
// obeys, while the loop still yields the CPU.
constexpr DWORD kCheckMs = 1;
// Hiding waits this long before asking the user; showing uses the configurable windowTimeout
// instead.
constexpr DWORD kHideLimitMs = 5000;
const char* const kHideQuestion =
    "Plurana failed to hide some windows.\nDo you want to continue to try to hide\nthese windows?";
const char* const kShowQuestion =
    "Plurana failed to show some windows.\nDo you want to continue to try to show\nthese windows?";
const char* const kPopupQuestion =
    "Plurana failed to show some popups.\nDo you want to continue to try to show\nthese popups?";
// How long a window being shown may hold back the windows above it (for the z-order).
constexpr DWORD kOrderWaitMs = 200;
// How long a thread has to take its show batch before its windows are shown from here, and how
// long the stacking of all batches may take.
constexpr DWORD kBatchGraceMs = 200;
constexpr DWORD kBatchLimitMs = 1000;

// A window destroyed meanwhile counts as finished in every poll loop, not as failed.
bool Gone(HWND w) { return !IsWindow(w); }

}  // namespace

CSwitcher::CSwitcher(CDeskModel& model, Settings& settings, const CWindow& main, CUiState& ui, IUserPrompt& prompt,
                     IPasswordCheck& passwords, HICON appIcon)
    : model_(model), settings_(settings), main_(main), ui_(ui), prompt_(prompt), passwords_(passwords),
      appIcon_(appIcon) {}

// The scope marks the UI state as asking only while question runs, and ends even if question
// throws.
bool CSwitcher::Asking(const std::function<bool()>& question) {
  CUiState::AskingScope asking(ui_);
  return question();
}

// Calls iterate with resend true on the first pass, then true again only once kResendMs have
// passed since the last send: with 1 ms polls, roughly every hundredth pass re-sends. Returns true
// as soon as iterate does. After limitMs without success it logs failureLog (when given) and asks
// question; Yes restarts the limit clock for another full period, any other answer returns false.
bool CSwitcher::PollUntilDone(DWORD limitMs, const char* failureLog, const char* question, const char* caption,
                              const std::function<bool(bool resend)>& iterate) {
  DWORD clock = GetTickCount();
  DWORD lastSend = clock;
  for (bool resend = true;; resend = GetTickCount() - lastSend >= kResendMs) {
    if (resend) lastSend = GetTickCount();
    if (iterate(resend)) return true;
    if (GetTickCount() - clock > limitMs) {
      if (failureLog) pldLog(1, "%s", failureLog);
      // The prompt marks the program as asking while its box is up.
      if (prompt_.Ask(question, caption, MB_YESNO | MB_ICONEXCLAMATION, progress_->Window()) != IDYES) return false;
      clock = GetTickCount();
    }
    Sleep(kCheckMs);
  }
}

// PL_GLOBAL_DESKTOP gives the global scripts, a valid desktop its own, anything else the static
// empty string, which ExecuteScript skips. The reference points into settings_ or the static.
const std::string& CSwitcher::Script(int slot, ScriptKind kind) const {
  static const std::string none;
  const DesktopScripts* scripts = nullptr;
  if (slot == PL_GLOBAL_DESKTOP)
    scripts = &settings_.global.globalScripts;
  else if (CDeskModel::ValidDesktop(slot))
    scripts = &settings_.desktops[slot].scripts;
  if (!scripts) return none;
  switch (kind) {
    case Entering: return scripts->entering;
    case Enter: return scripts->enter;
    case Exitting: return scripts->exitting;
    case Exit: return scripts->exit;
  }
  // Reached only for a kind outside the four cases.
  return none;
}

DWORD CSwitcher::StyleOf(int d) const {
  // An invalid desktop yields 7, which has both bits that ShowHideSystemWindows tests (1 and 2)
  // set, so the taskbar and the desktop window are both shown for it.
  return CDeskModel::ValidDesktop(d) ? settings_.desktops[d].style : 7;
}

// The global script runs before the desktop's own; an empty command line is skipped.
void CSwitcher::RunScripts(int d, ScriptKind kind) {
  ExecuteScript(Script(PL_GLOBAL_DESKTOP, kind));
  ExecuteScript(Script(d, kind));
}

// Starts the command without waiting for it. Faults are caught by PL_GUARD_VOID, and a failure is
// only logged.
void CSwitcher::ExecuteScript(const std::string& commandLine) {
  if (commandLine.empty()) return;
  PL_GUARD_VOID([&] {
    pldLog(5, "CPLMain::ExecuteScript: Starting %s", commandLine.c_str());
    // CreateProcessA may write into its command-line argument, so it gets a writable,
    // null-terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                       &si, &pi)) {
      // Both handles are closed at once, since nothing waits for the script.
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
      return;
    }
    pldLog(1, "CPLMain::ExecuteScript: Failed to CreateProcess %s", commandLine.c_str());
    // When the line is not a runnable program, ShellExecuteA tries to open it by association; a
    // result of 32 or less is an error.
    HINSTANCE result = ShellExecuteA(nullptr, nullptr, commandLine.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
      pldLog(1, "CPLMain::ExecuteScript: Failed to ShellExecute %s", commandLine.c_str());
  });
}

// The title is read into 100 characters; without a title the class name is shown in angle
// brackets, and "<Unknown>" when that is empty too.
std::string CSwitcher::WindowLabel(HWND w) {
  char title[101] = {};
  GetWindowTextA(w, title, sizeof(title));
  if (title[0]) return title;
  std::string cls = CDeskModel::ClassName(w);
  if (!cls.empty()) return "<" + cls + ">";
  return "<Unknown>";
}

bool CSwitcher::IsWindowDisabled(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_DISABLED) != 0; }

// switchRequested is emitted even for a refused request. The switch counts as done once
// SwitchToDesktopA succeeds and SwitchToDesktopB has run, whatever the show step reports; only
// then is the new current desktop stored in the registry.
bool CSwitcher::SwitchToDesktop(int target, bool checkPasswords) {
  pldLog(4, "Entered CPLMain::SwitchToDesktop(%d)", target);
  switchRequested.Emit();
  if (ui_.Switching()) {
    pldLog(4, "Leaving CPLMain::SwitchToDesktop=%d", 0);
    return false;
  }
  // A valid number is not enough: the target must also be below the current desktop count.
  if (!CDeskModel::ValidDesktop(target) || target >= model_.Count()) {
    pldLog(1, "Leaving CPLMain::SwitchToDesktop=FALSE (Invalid desktop %d)", target);
    return false;
  }
  bool switched = false;
  {
    // The switching scope ends before the registry write, so the switch is over for the UI state
    // at that point.
    CUiState::SwitchingScope switching(ui_);
    switched = PL_GUARD(false, [&]() -> bool {
      DWORD start = GetTickCount();
      AddPersistentGlobalWindows();
      // The warnings are shown with the UI marked as asking; the lambda's result is unused.
      Asking([this] {
        ShowBrowserWarnings();
        return true;
      });
      // The dialog is opened with the current desktop as source before anything is hidden.
      progress_->Open(model_.Current(), target, ScreenSettingsInUse());
      DWORD t0 = GetTickCount();
      // A false here (a refused password, or the same desktop) ends the switch with nothing hidden
      // or shown.
      if (!SwitchToDesktopA(target, checkPasswords, false)) return false;
      DWORD t1 = GetTickCount();
      SwitchToDesktopB(target);
      pldLog(3, "CPLMain::SwitchToDesktop: Prepared in %lu ms, hidden in %lu ms, shown in %lu ms", t0 - start,
             t1 - t0, GetTickCount() - t1);
      return true;
    });
    // Runs on success, refusal and caught fault alike, so the dialog always settles.
    progress_->StartCloseTimer();
  }
  if (switched) {
    CReg reg(PL_REG_SETTINGS);
    reg.WriteDword("CurrentDesktop", DWORD(model_.Current()));
    pldLog(4, "Leaving CPLMain::SwitchToDesktop=TRUE");
  } else {
    pldLog(4, "Leaving CPLMain::SwitchToDesktop=FALSE");
  }
  return switched;
}

// Without moveCopy_ no windows are added.
void CSwitcher::AddPersistentGlobalWindows() {
  if (moveCopy_) moveCopy_->AddPersistentGlobalWindows();
}

// Each warning appears only when its registry value is in the state that hides windows. The
// defaults (reuse 1, separate 0) make a missing value count as that state. A result of 0 is the
// first button, Yes, and writes the recommended value.
void CSwitcher::ShowBrowserWarnings() {
  // Two settings of other programs make their windows disappear across desktops: offer to fix them.
  const std::vector<WarningButton> yesNo = {{"Yes", TcxMsgBox::Default}, {"No", TcxMsgBox::Escape}};
  DWORD reuse = 1;
  CReg ie("Software\\Microsoft\\Internet Explorer\\Main");
  ie.ReadDword("AllowWindowReuse", reuse);
  if (reuse != 0 &&
      ShowSilenceableWarning(
          main_.hwnd(), appIcon_, "ShowIEReuseWarning", "Plurana - Internet Explorer Window Reuse",
          IDI_EXCLAMATION,
          "Plurana has detected that Internet Explorers \"Reuse Windows for Launching Shortcuts\"\noption is "
          "enabled. This option can cause Internet Explorer windows to dissappear when\nused with Plurana. It is "
          "recommended that the option is disabled.\n\nDo you want to disable Internet Explorers \"Reuse Windows "
          "for Launching Shortcuts\" option?",
          yesNo) == 0)
    ie.WriteDword("AllowWindowReuse", 0);

  DWORD separate = 0;
  CReg explorer("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
  explorer.ReadDword("SeparateProcess", separate);
  if (separate == 0 &&
      ShowSilenceableWarning(
          main_.hwnd(), appIcon_, "ShowExplorerSeparateProcessWarning",
          "Plurana - Explorer Launch in Separate Process", IDI_EXCLAMATION,
          "Plurana has detected that Explorers \"Launch folder windows in a separate process\"\noption is "
          "disabled. Enabling this option eliminates problems with Explorer windows\ndisappearing when using "
          "Plurana. It is recommended that the option is enabled.\n\nDo you want to enable Explorers \"Launch "
          "folder windows in a separate process\" option?",
          yesNo) == 0)
    explorer.WriteDword("SeparateProcess", 1);
}

// The password for leaving is checked before the same-desktop test, so a refused password also
// returns false for the current desktop. source_ and target_ are set only once the target differs.
// force is handed to HideDesktop unchanged.
bool CSwitcher::SwitchToDesktopA(int target, bool checkPasswords, bool force) {
  int current = model_.Current();
  if (checkPasswords && settings_.desktops[current].passwordOnLeave &&
      !Asking([&] { return passwords_.VerifyDesktopPassword(current); }))
    return false;
  // Switching to the current desktop is refused after the leave password.
  if (target == current) return false;
  target_ = target;
  source_ = current;
  if (checkPasswords && !settings_.desktops[target].password.empty() &&
      !Asking([&] { return passwords_.VerifyDesktopPassword(target); }))
    return false;
  progress_->SetRow(ROW_HIDE_DESKTOP, RowState::InProgress);
  // The desk band is asked synchronously for a snapshot of the desktop being left, waiting at most
  // 2 s and not at all for a hung band, before its windows are hidden.
  if (HWND band = HWND(GetPropA(main_.hwnd(), PL_PROP_DESKBAND_WINDOW)))
    SendMessageTimeoutA(band, PL_WM_DESKBAND_SNAPSHOT, WPARAM(current), 0, SMTO_ABORTIFHUNG, 2000, nullptr);
  // HideDesktop's result is not passed on: once hiding has run, the switch proceeds to the target.
  HideDesktop(current, target, force);
  return true;
}

// Rebuilds the leaving desktop's window list from the windows visible now, then hides those that
// do not stay. The icon save is started before hiding and waited for afterwards, so both run at
// once.
bool CSwitcher::HideDesktop(int leaving, int target, bool force) {
  pldLog(4, "Entered CPLMain::HideDesktop(%d, %d, %d)", leaving, target, int(force));
  bool ok = PL_GUARD(false, [&]() -> bool {
    bool failed = false;
    RunScripts(leaving, Exitting);

    SlotLists& lists = model_.Slot(leaving);
    // Windows of the old lists that are already hidden are passed to UpdateDesktopMap before the
    // lists are cleared, since they will not be enumerated as visible below.
    for (HWND w : lists.windows)
      if (IsWindow(w) && !IsWindowVisible(w)) model_.UpdateDesktopMap(w, leaving, true);
    for (HWND w : lists.popups)
      if (IsWindow(w) && !IsWindowVisible(w)) model_.UpdateDesktopMap(w, leaving, true);
    lists.windows.clear();
    lists.placements.clear();
    lists.popups.clear();
    model_.DeleteRecoveryRecord(leaving);

    if (ScreenSettingsInUse()) {
      progress_->SetRow(ROW_SAVE_RESOLUTION, RowState::InProgress);
      // apply false: the current screen mode is stored as the leaving desktop's own.
      bool saved = screenMode_->SetSaveScreenSettings(leaving, leaving, false);
      progress_->SetRow(ROW_SAVE_RESOLUTION, saved ? RowState::Complete : RowState::Failed);
      failed |= !saved;
    }
    bool iconsSaving = false;
    if (settings_.global.enableDesktopIcons) {
      progress_->SetRow(ROW_SAVE_ICONS, RowState::InProgress);
      // A null iconLayout_ counts as a started save.
      iconsSaving = !iconLayout_ || iconLayout_->SaveDesktopIcons(leaving);
      if (!iconsSaving) {
        progress_->SetRow(ROW_SAVE_ICONS, RowState::Failed);
        failed = true;
      }
    }
    // The toolbar position is remembered without a progress row.
    if (toolBar_) toolBar_->RememberToolBarPosition(leaving);
    if (settings_.global.enableWallpaper) {
      progress_->SetRow(ROW_SAVE_WALLPAPER, RowState::InProgress);
      // A failed wallpaper save marks its row only; it does not fail the hide.
      bool saved = !wallpaper_ || wallpaper_->SaveWallpaper(leaving);
      progress_->SetRow(ROW_SAVE_WALLPAPER, saved ? RowState::Complete : RowState::Failed);
    }

    progress_->SetRow(ROW_HIDE_WINDOWS, RowState::InProgress);
    DWORD listStart = GetTickCount();
    std::vector<HWND> candidates;
    model_.EnumerateDesktopWindows(candidates, true, true);
    progress_->SetLabel(ROW_HIDE_WINDOWS, "Hide Windows (" + std::to_string(candidates.size()) + ")");
    progress_->SetRange(int(candidates.size()));

    std::vector<Pending> hideList;
    int k = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      HWND w = candidates[i];
      // The window's desktops are read once: each read is a trip to the window server.
      const DWORD map = model_.GetDesktopMap(w) | (1u << leaving);  // as it is once added below
      const bool global = (map >> PL_GLOBAL_DESKTOP) & 1;
      pldLog(5, global ? "CPLMain::HideDesktop: Window %d (0x%08x) is global"
                       : "CPLMain::HideDesktop: Window %d (0x%08x) not global",
             int(i), unsigned(UINT_PTR(w)));
      // Invisible windows are neither added to the leaving desktop nor hidden.
      if (!IsWindowVisible(w)) {
        pldLog(5, "CPLMain::HideDesktop: Window 0x%08x not added to desktop %d", unsigned(UINT_PTR(w)), leaving);
        continue;
      }
      model_.AddWindowToDesktop(w, leaving);
      const bool onTarget = CDeskModel::ValidDesktop(target) && ((map >> target) & 1);
      // A window is hidden when forced, or when it is neither global nor on the target. Its row id
      // is ROW_HIDE_WINDOWS plus a count starting at 1, so the first window gets ROW_HIDE_WINDOWS
      // + 1.
      if (force || (!onTarget && !global)) {
        ++k;
        Pending p{w, ROW_HIDE_WINDOWS + k, WindowLabel(w)};
        progress_->AddWindowRow(p.row, w, p.label);
        hideList.push_back(p);
      }
    }

    DWORD hideStart = GetTickCount();
    // abandoned is true only when the user declines to go on after kHideLimitMs.
    bool abandoned = !PollUntilDone(kHideLimitMs, nullptr, kHideQuestion, "Plurana - Failed to hide windows",
                                    [&](bool resend) {
      if (resend) pldLog(5, "CPLMain::HideDesktop: Beginning iteration (%d windows)", int(hideList.size()));
      for (auto it = hideList.begin(); it != hideList.end();) {
        if (!Gone(it->window) && IsWindowVisible(it->window)) {
          // Between re-sends the scan stops at the first window still visible, so windows after it
          // are checked and counted only from the next re-send.
          if (!resend) break;  // the rest are checked once this one has gone
          progress_->SetRow(it->row, RowState::InProgress);
          pldLog(5, "CPLMain::HideDesktop: Sending hide command to window %d (%s)", it->row - ROW_HIDE_WINDOWS,
                 it->label.c_str());
          // ShowWindowAsync posts the command, so a hung window does not block the switch.
          ShowWindowAsync(it->window, SW_HIDE);
          ++it;
        } else {
          pldLog(5, "CPLMain::HideDesktop: Window %d (%s) no longer visible", it->row - ROW_HIDE_WINDOWS,
                 it->label.c_str());
          progress_->SetRow(it->row, RowState::Complete);
          progress_->Step();
          it = hideList.erase(it);
        }
      }
      if (resend) pldLog(5, "CPLMain::HideDesktop: %d windows remaining", int(hideList.size()));
      return hideList.empty();
    });
    // Windows still visible when the user gave up are marked failed and stay visible.
    if (abandoned)
      for (const Pending& p : hideList) progress_->SetRow(p.row, RowState::Failed);
    pldLog(3, "CPLMain::HideDesktop: Windows listed in %lu ms, hidden in %lu ms", hideStart - listStart,
           GetTickCount() - hideStart);
    progress_->SetRow(ROW_HIDE_WINDOWS, abandoned ? RowState::Failed : RowState::Complete);
    failed |= abandoned;
    // The icon save started above is waited for only now; its failure fails the hide.
    if (iconsSaving) {
      progress_->SetRow(ROW_SAVE_ICONS, RowState::InProgress);
      bool done = WaitForIconCompletion();
      progress_->SetRow(ROW_SAVE_ICONS, done ? RowState::Complete : RowState::Failed);
      failed |= !done;
    }
    progress_->SetRow(ROW_HIDE_DESKTOP, failed ? RowState::Failed : RowState::Complete);
    RunScripts(leaving, Exit);
    return !failed;
  });
  pldLog(4, "Leaving CPLMain::HideDesktop");
  return ok;
}

// The order matters: attention is cleared, the wallpaper applied, and the taskbar and desktop
// window changed only when the style bits differ. desktopSwitched is emitted while the old desktop
// is still current; the new one is then set in the model, the hooks and a property of the main
// window before the screen mode and ShowDesktop.
void CSwitcher::SwitchToDesktopB(int target) {
  int old = model_.Current();
  if (model_.Attention(target)) model_.SetAttention(target, false);
  progress_->SetRow(ROW_SHOW_DESKTOP, RowState::InProgress);
  if (settings_.global.enableWallpaper) {
    progress_->SetRow(ROW_SET_WALLPAPER, RowState::InProgress);
    bool applied = !wallpaper_ || wallpaper_->ApplyWallpaper(target);
    progress_->SetRow(ROW_SET_WALLPAPER, applied ? RowState::Complete : RowState::Failed);
  }
  // For example, old style 3 and target style 1 hide the taskbar and keep the desktop window.
  if (StyleOf(target) != StyleOf(old)) ShowHideSystemWindows(StyleOf(target));
  desktopSwitched.Emit(old, target);
  // Set before ShowDesktop, so that ColateChildren treats the entering desktop as current and
  // shows the children it collects.
  model_.SetCurrent(target);
  plhSetCurrentDesktop(target);
  SetPropA(main_.hwnd(), PL_PROP_CURRENT_DESKTOP, reinterpret_cast<HANDLE>(UINT_PTR(target)));
  if (ScreenSettingsInUse()) {
    progress_->SetRow(ROW_SET_RESOLUTION, RowState::InProgress);
    // apply true with old, the desktop just left.
    bool applied = screenMode_->SetSaveScreenSettings(target, old, true);
    progress_->SetRow(ROW_SET_RESOLUTION, applied ? RowState::Complete : RowState::Failed);
  }
  ShowDesktop(target);
  // Unlike before hiding, the band is only posted to, without waiting.
  if (HWND band = HWND(GetPropA(main_.hwnd(), PL_PROP_DESKBAND_WINDOW)))
    PostMessageA(band, PL_WM_DESKBAND_SNAPSHOT, WPARAM(model_.Current()), 0);
}

// Shows the windows and then the pop-ups listed for the entering desktop, restores their
// placements and stacking, and activates the last active window when asked to. Failures mark rows
// and the returned result, but every step still runs.
bool CSwitcher::ShowDesktop(int entering) {
  pldLog(4, "Entered CPLMain::ShowDesktop(%d)", entering);
  bool ok = PL_GUARD(false, [&]() -> bool {
    bool failed = false;
    RunScripts(entering, Entering);
    bool iconsLoading = false;
    // While shutting down, the toolbar and the icon layout are skipped; the windows are still
    // shown.
    if (!ui_.ShuttingDown()) {
      if (toolBar_) toolBar_->RecreateToolBar(entering);
      if (settings_.global.enableDesktopIcons) {
        progress_->SetRow(ROW_RESTORE_ICONS, RowState::InProgress);
        iconsLoading = !iconLayout_ || iconLayout_->LoadDesktopIcons(entering);
        if (!iconsLoading) {
          progress_->SetRow(ROW_RESTORE_ICONS, RowState::Failed);
          failed = true;
        }
      }
    }

    SlotLists& lists = model_.Slot(entering);
    progress_->SetRow(ROW_SHOW_WINDOWS, RowState::InProgress);
    size_t total = lists.windows.size() + lists.popups.size();
    // With nothing to show, the row label and progress range are left as they are.
    if (total) {
      progress_->SetLabel(ROW_SHOW_WINDOWS, "Show Windows (" + std::to_string(total) + ")");
      progress_->SetRange(int(total));
    }
    // Windows are shown without activation; with activate-on-switch the last active window is
    // activated at the end.
    const UINT showCmd = SW_SHOWNA;
    HWND lastActive = CDeskModel::ValidDesktop(entering) ? model_.GetLastActiveWindow(entering) : nullptr;
    // Windows 98 and 2000 let a program activate other processes' windows only with the foreground
    // lock time-out at 0; it is put back at the end.
    const bool lockTimeout = platform_ == 2 || platform_ == 4;
    DWORD savedLockTimeout = 0;
    // The old time-out is saved and 0 set before any activation; it is put back near the end,
    // after the icon wait.
    if (lockTimeout) {
      SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &savedLockTimeout, 0);
      SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
      // On these platforms the last active window is also activated before showing, and again at
      // the end if it is visible.
      if (activateOnSwitch_ && lastActive && IsWindow(lastActive) && model_.IsWindowOnDesktop(lastActive, entering)) {
        SetForegroundWindow(lastActive);
        BringWindowToTop(lastActive);
      }
    }

    std::vector<Pending> showList;
    std::vector<size_t> showIndex;  // index into the placement list
    int k = 0;
    // Only windows that still exist and are hidden get a row; showIndex keeps each one's index
    // into lists.windows, which matches lists.placements.
    for (size_t i = 0; i < lists.windows.size(); ++i) {
      HWND w = lists.windows[i];
      if (IsWindow(w) && !IsWindowVisible(w)) {
        ++k;
        Pending p{w, ROW_SHOW_WINDOWS + k, WindowLabel(w)};
        p.thread = GetWindowThreadProcessId(w, nullptr);
        progress_->AddWindowRow(p.row, w, p.label);
        showList.push_back(p);
        showIndex.push_back(i);
      }
    }

    std::vector<HWND> disabled;
    auto noteDisabled = [&](HWND w) {
      if (IsWindowDisabled(w)) {
        pldLog(5, "CPLMain::ShowDesktop: Found disabled window %X (%s)", unsigned(UINT_PTR(w)),
               WindowLabel(w).c_str());
        disabled.push_back(w);
      }
    };
    // A placement is applied only when the list holds one at that index. BringWindowToTop is
    // skipped for platform_ values 2, 4 and 5.
    auto placeWindow = [&](HWND w, size_t index) {
      if (index < lists.placements.size()) {
        WINDOWPLACEMENT wp = plhPlacementToRestore(lists.placements[index]);
        // Repositioning another process's window waits for it: only do it when it has moved.
        if (!plhSamePlacement(w, wp)) SetWindowPlacement(w, &wp);
      }
      if (platform_ != 2 && platform_ != 4 && platform_ != 5) BringWindowToTop(w);
      noteDisabled(w);
    };

    // Each thread shows, places and stacks its own windows on one request (all threads at once);
    // the windows of a thread that has not taken its request within the grace are shown from
    // here, in list order, as without the hooks.
    bool batched = false;
    if (!showList.empty()) {
      std::vector<bool> toShow(lists.windows.size(), false);
      for (size_t i : showIndex) toShow[i] = true;
      std::vector<CShowBatches::Window> order;
      // The order holds every existing window of the list that is to be shown or already visible,
      // in list order, so visible windows are stacked along with the shown ones; only windows to
      // show carry a placement.
      for (size_t i = 0; i < lists.windows.size(); ++i) {
        HWND w = lists.windows[i];
        if (!IsWindow(w) || (!toShow[i] && !IsWindowVisible(w))) continue;
        order.push_back({w, bool(toShow[i]), toShow[i] && i < lists.placements.size() ? &lists.placements[i] : nullptr});
      }
      batched = showBatches_.Send(order, zOrder_);
      // Rows go in progress here only when the batches were sent; otherwise the loop below sets
      // them as it sends.
      if (batched)
        for (const Pending& p : showList) progress_->SetRow(p.row, RowState::InProgress);
    }
    DWORD batchSent = GetTickCount();

    // Window loop.
    const DWORD limit = DWORD(std::max<DWORD>(1, settings_.global.windowTimeout)) * 1000;
    DWORD clock = GetTickCount();
    bool shown = PollUntilDone(limit, "CPLMain::ShowDesktop: Failed to show all windows", kShowQuestion,
                               "Plurana - Failed to show windows", [&](bool resend) {
      if (resend) pldLog(5, "CPLMain::ShowDesktop: Beginning window iteration");
      // Each show puts its window on top, so the commands go out in list order: a window waits
      // until the earlier windows of other threads have appeared (each thread works through its
      // own commands in order). A window that takes long holds nobody up.
      DWORD pendingThread = 0;
      bool held = false;
      for (size_t j = 0; j < showList.size();) {
        Pending& p = showList[j];
        // Without batches every window reads PLH_SHOW_FREE and is shown by commands from here.
        const LONG batch = batched ? showBatches_.StateOf(p.window) : LONG(PLH_SHOW_FREE);
        // A batch posted 150 ms ago still belongs to its thread; at 250 ms, not yet taken, its
        // windows are shown from here.
        const bool withThread = batch == PLH_SHOW_RUNNING ||
                                (batch == PLH_SHOW_POSTED && GetTickCount() - batchSent < kBatchGraceMs);
        if (withThread) {  // its thread is on it, placement and all
          ++j;
          continue;
        }
        if (!Gone(p.window) && !IsWindowVisible(p.window)) {
          DWORD now = GetTickCount();
          DWORD thread = p.thread;
          // A window not yet sent waits while a window of another thread was sent less than
          // kOrderWaitMs ago; the break leaves it and every later window for the next pass.
          if (!p.sentAt && pendingThread && pendingThread != thread) break;  // held, and all after it
          // Once windows of two threads are within their order wait, held stops further sends in
          // this pass, though windows are still checked.
          if (!held && (!p.sentAt || resend)) {
            pldLog(5, "CPLMain::ShowDesktop: Sending show command for window %d (%s)", p.row - ROW_SHOW_WINDOWS,
                   p.label.c_str());
            progress_->SetRow(p.row, RowState::InProgress);
            ShowWindowAsync(p.window, showCmd);
            // sentAt 0 means never sent, so a tick count of 0 is stored as 1.
            if (!p.sentAt) p.sentAt = now ? now : 1;
          }
          // A window sent at 1000 still holds others at 1150, but no longer at 1250.
          if (p.sentAt && now - p.sentAt < kOrderWaitMs) {
            if (!pendingThread) pendingThread = thread;
            else if (pendingThread != thread) held = true;
          }
          ++j;
          continue;
        }
        if (Gone(p.window)) {
          pldLog(5, "CPLMain::ShowDesktop: Window %d (%s) no longer exists", p.row - ROW_SHOW_WINDOWS,
                 p.label.c_str());
        } else {
          pldLog(5, "CPLMain::ShowDesktop: Window %d (%s) visible, positioning", p.row - ROW_SHOW_WINDOWS,
                 p.label.c_str());
          // PLH_SHOW_DONE means the window's thread placed and stacked it, so only the disabled
          // check is left.
          if (batch == PLH_SHOW_DONE)
            noteDisabled(p.window);
          else
            placeWindow(p.window, showIndex[j]);
        }
        progress_->SetRow(p.row, RowState::Complete);
        progress_->Step();
        // Both parallel vectors lose the same index, keeping showIndex aligned with showList.
        showList.erase(showList.begin() + j);
        showIndex.erase(showIndex.begin() + j);
      }
      if (resend)
        pldLog(5, "CPLMain::ShowDesktop: Window iteration completed (%d windows remaining)", int(showList.size()));
      return showList.empty();
    });
    if (!shown) {
      pldLog(1, "CPLMain::ShowDesktop: Abandoning show");
      for (const Pending& p : showList) {
        progress_->SetRow(p.row, RowState::Failed);
        // Windows that could not be shown are added to PL_STARTUP_SLOT.
        model_.AddWindowToDesktop(p.window, PL_STARTUP_SLOT);
      }
      failed = true;
      pldLog(1, "CPLMain::ShowDesktop: Show abandoned");
    }
    DWORD zStart = GetTickCount();
    // The batches are settled after the loop, so none is still stacking when Restore arranges the
    // whole list.
    if (batched) showBatches_.Settle(kBatchGraceMs, kBatchLimitMs);
    zOrder_.Restore(lists.windows);
    pldLog(3, "CPLMain::ShowDesktop: Windows shown in %lu ms, z-order checked in %lu ms", zStart - clock,
           GetTickCount() - zStart);

    // Pop-ups that waited for this desktop.
    auto& popups = lists.popups;
    // Pop-ups that are gone or already visible leave the slot list; the rest get rows numbered on
    // after the windows.
    popups.erase(std::remove_if(popups.begin(), popups.end(),
                                [](HWND w) { return Gone(w) || IsWindowVisible(w); }),
                 popups.end());
    std::vector<Pending> popupList;
    for (HWND w : popups) {
      ++k;
      Pending p{w, ROW_SHOW_WINDOWS + k, WindowLabel(w)};
      progress_->AddWindowRow(p.row, w, p.label);
      popupList.push_back(p);
    }
    bool popupsShown = PollUntilDone(limit, "CPLMain::ShowDesktop: Failed to show all popups", kPopupQuestion,
                                     "Plurana - Failed to show popups", [&](bool resend) {
      if (resend) pldLog(5, "CPLMain::ShowDesktop: Beginning popup iteration");
      for (auto it = popupList.begin(); it != popupList.end();) {
        if (!Gone(it->window) && !IsWindowVisible(it->window)) {
          if (resend) ShowWindowAsync(it->window, showCmd);
          ++it;
        } else {
          progress_->SetRow(it->row, RowState::Complete);
          progress_->Step();
          // A shown pop-up leaves the slot list; one that fails stays there.
          popups.erase(std::remove(popups.begin(), popups.end(), it->window), popups.end());
          it = popupList.erase(it);
        }
      }
      if (resend) pldLog(5, "CPLMain::ShowDesktop: Popup iteration completed");
      return popupList.empty();
    });
    if (!popupsShown) {
      for (const Pending& p : popupList) progress_->SetRow(p.row, RowState::Failed);
      failed = true;
    }

    // The last active window is activated only if it is visible and still on the entering desktop.
    if (activateOnSwitch_ && lastActive && IsWindow(lastActive) && IsWindowVisible(lastActive) &&
        model_.IsWindowOnDesktop(lastActive, entering)) {
      SetForegroundWindow(lastActive);
      BringWindowToTop(lastActive);
    }
    pldLog(5, "CPLMain::ShowDesktop: Completed showing windows and popups");

    // Each disabled window found while placing has its descendants gathered onto this desktop.
    if (!ui_.ShuttingDown() && !disabled.empty()) {
      pldLog(5, "CPLMain::ShowDesktop: Collating windows");
      for (HWND w : disabled) {
        if (ColateChildren(w, entering))
          pldLog(5, "CPLMain::ShowDesktop: Collated window %X", unsigned(UINT_PTR(w)));
        else
          pldLog(5, "CPLMain::ShowDesktop: Failed to collate window %X", unsigned(UINT_PTR(w)));
      }
      pldLog(5, "CPLMain::ShowDesktop: Collation complete");
    }

    // The placements are used up; the window list stays for the next hide.
    lists.placements.clear();
    progress_->SetRow(ROW_SHOW_WINDOWS, failed ? RowState::Failed : RowState::Complete);
    if (iconsLoading) {
      progress_->SetRow(ROW_RESTORE_ICONS, RowState::InProgress);
      bool done = WaitForIconCompletion();
      progress_->SetRow(ROW_RESTORE_ICONS, done ? RowState::Complete : RowState::Failed);
      failed |= !done;
    }
    if (lockTimeout)
      SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(UINT_PTR(savedLockTimeout)),
                            SPIF_SENDCHANGE);
    progress_->SetRow(ROW_SHOW_DESKTOP, failed ? RowState::Failed : RowState::Complete);
    // The Enter scripts run even when showing failed.
    RunScripts(entering, Enter);
    return !failed;
  });
  pldLog(4, "Leaving CPLMain::ShowDesktop");
  return ok;
}

// Looks for descendants of disabled on every desktop: live windows for the current one, copies of
// the slot lists for the others, then each desktop's pop-ups. A descendant on another desktop is
// added to d, and a window (not a pop-up) is shown when d is current. The result is true when an
// enabled descendant exists at any depth, found by recursing into disabled descendants.
bool CSwitcher::ColateChildren(HWND disabled, int d) {
  return PL_GUARD(false, [&]() -> bool {
    bool result = false;
    auto visit = [&](HWND w, int i, bool show) {
      if (!CDeskModel::IsDescendantOf(w, disabled)) return;
      if (!IsWindowDisabled(w))
        result = true;
      else if (ColateChildren(w, d))
        result = true;
      // Windows already on d, or listed under d itself, are left alone.
      if (i != d && !model_.IsWindowOnDesktop(w, d)) {
        pldLog(5, "CPLMain::ColateChildren: Found child window %X for disabled ancestor %X", unsigned(UINT_PTR(w)),
               unsigned(UINT_PTR(disabled)));
        model_.AddWindowToDesktop(w, d);
        if (show && d == model_.Current()) ShowWindowAsync(w, SW_SHOW);
      }
    };
    for (int i = 0; i < model_.Count(); ++i) {
      std::vector<HWND> windows;
      if (i == model_.Current())
        model_.EnumerateDesktopWindows(windows, false, true);
      else
        windows = model_.Slot(i).windows;
      for (HWND w : windows) visit(w, i, true);
    }
    for (int i = 0; i < model_.Count(); ++i) {
      std::vector<HWND> popups = model_.Slot(i).popups;
      for (HWND w : popups) visit(w, i, false);
    }
    return result;
  });
}

// Acts only when the taskbar's visibility differs from show. Showing shrinks the work area by the
// taskbar's edge; hiding gives the whole screen. For example, on 1024×768 a bottom taskbar of rect
// (-2, 740, 1026, 770) is neither taller than the screen nor at -2,-2, so work.bottom = 768 − 30 +
// 2 = 740.
void CSwitcher::ShowTaskBar(bool show) {
  PL_GUARD_VOID([&] {
    HWND bar = FindWindowA("Shell_TrayWnd", nullptr);
    if (!bar || bool(IsWindowVisible(bar)) == show) return;
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    RECT r{};
    GetWindowRect(bar, &r);
    RECT work{0, 0, cx, cy};
    if (show) {
      ShowWindowAsync(bar, SW_SHOWNA);  // shown, never activated: the keyboard stays where it is
      bool vertical = (r.bottom - r.top) > cy;
      bool topOrLeft = r.left == -2 && r.top == -2;
      if (vertical) {
        if (topOrLeft) work.left = r.right - 2; else work.right = cx - (r.right - r.left) + 2;
      } else {
        if (topOrLeft) work.top = r.bottom - 2; else work.bottom = cy - (r.bottom - r.top) + 2;
      }
    } else {
      ShowWindowAsync(bar, SW_HIDE);
    }
    // The +2 allows for a taskbar that overlaps the screen edge; the work area never exceeds the
    // screen (a taskbar of no height would otherwise give a work area larger than the screen).
    RECT screen{0, 0, cx, cy};
    // Clamps the computed area to the screen.
    IntersectRect(&work, &work, &screen);
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &work, SPIF_SENDCHANGE);
    pldLog(5, "CPLMain::ShowTaskBar(%d): taskbar %ld,%ld,%ld,%ld; work area %ld,%ld,%ld,%ld", int(show), r.left, r.top,
           r.right, r.bottom, work.left, work.top, work.right, work.bottom);
  });
}

// Bit 2 of the style shows the taskbar and bit 1 shows the desktop window; each is changed only
// when its visibility differs.
void CSwitcher::ShowHideSystemWindows(DWORD style) {
  PL_GUARD_VOID([&] {
    ShowTaskBar((style & 2) != 0);
    HWND desk = FindWindowA("Progman", "Program Manager");
    if (!desk) return;
    bool visible = IsWindowVisible(desk);
    if ((style & 1) && !visible)
      ShowWindowAsync(desk, SW_SHOWNA);
    else if (!(style & 1) && visible)
      ShowWindowAsync(desk, SW_HIDE);
    else
      pldLog(5, visible ? "CPLMain::ShowHideSystemWindows: Desktop window already visible"
                        : "CPLMain::ShowHideSystemWindows: Desktop window already hidden");
  });
}
