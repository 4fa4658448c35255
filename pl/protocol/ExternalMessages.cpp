/*
 * External codes arrive through OnExternalMessage, which drops any code listed in kGates while a
 * switch runs or a menu is open. It then runs Dispatch inside a fault guard. Dispatch hands each
 * code either straight to a component (hot keys, activation tracking, start-up slots) or out
 * through one of the four signals, so listeners decide what a menu, roll or recovery means. Icon
 * codes first go through CollectIconNames, which reads and removes the name properties left on the
 * main window, and only then reach the IIconRequests pointer if one was set. The WM_USER + 2006 to
 * 2010 handlers check the window and the desktop number before they change anything. suspended_ is
 * the only state kept between calls.
 */
#include "ExternalMessages.h"
#include <algorithm>
#include <cctype>
#include "Reg.h"
#include "SehGuard.h"
#include "TimerIds.h"
#include "framework/Window.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

namespace {

// How each external code is held back: while a switch runs, and also while a menu is open.
struct Gate {
  UINT code;
  bool switching;
  bool menu;
};
// Codes not listed here are never held back; EXT_ICON_POSITIONS, for example, is dropped during a
// switch but still runs while a menu is open, while EXT_HOTKEY is dropped in either state.
const Gate kGates[] = {
    {EXT_ICON_POSITIONS, true, false},   {EXT_POWER, true, false},
    {EXT_WORKAREA_CHANGE, true, false},  {EXT_DISPLAY_CHANGE, true, false},
    {EXT_HOTKEY, true, true},            {EXT_START_COMMAND, true, true},
    {EXT_WINDOW_ACTIVATED, true, true},  {EXT_WINDOW_DEACTIVATED, true, true},
};

// A top-level pop-up has no parent, so its owner is taken instead; the result is null when it has
// neither.
HWND ParentOrOwner(HWND w) {
  HWND up = GetParent(w);
  return up ? up : GetWindow(w, GW_OWNER);
}

struct PropSearch {
  HANDLE value;
  std::string name;
  bool found;
};

// EnumPropsExA callback: returning TRUE keeps the enumeration going, and FALSE stops it at the
// first string-named property whose value equals search->value, whose name is copied with at most
// 1024 characters.
BOOL CALLBACK FindPropByValue(HWND, LPSTR name, HANDLE value, ULONG_PTR param) {
  auto* search = reinterpret_cast<PropSearch*>(param);
  if (value != search->value || IS_INTRESOURCE(name)) return TRUE;  // atoms carry no text
  search->name.assign(name, strnlen(name, 1024));
  search->found = true;
  return FALSE;
}

// Parses "N,command line": N one-based desktop digits. Returns the desktop index or -1.
int StartCommandDesktop(const std::string& number, int count) {
  // More than two characters is refused, so at most 99 desktops can be named; with count 4, "3"
  // gives index 2, while "0", "5" or "3a" give -1.
  if (number.empty() || number.size() > 2) return -1;
  for (char c : number)
    if (!isdigit(static_cast<unsigned char>(c))) return -1;
  // Only digits reach this line, so atoi reads the whole string.
  int n = atoi(number.c_str());
  return n >= 1 && n <= count ? n - 1 : -1;
}

}  // namespace

// Only references are kept, so every part and service must outlive this object; icons_ stays null
// until SetIconRequests is called.
CExternalMessages::CExternalMessages(const ProtocolParts& parts, const ProtocolServices& services)
    : model_(parts.model), settings_(parts.settings), switcher_(parts.switcher), moveCopy_(parts.moveCopy),
      slots_(parts.slots), hotKeys_(parts.hotKeys), activation_(parts.activation), main_(services.main),
      ui_(services.ui), prompt_(services.prompt), passwords_(services.passwords) {}

LRESULT CExternalMessages::OnExternalMessage(UINT code, LPARAM arg) {
  pldLog(4, "Entered CPLMain::OnExternalMessage(%u, %ld)", code, long(arg));
  for (const Gate& g : kGates) {
    if (g.code != code) continue;
    if ((g.switching && ui_.Switching()) || (g.menu && ui_.InMenu())) {
      pldLog(4, "Leaving CPLMain::OnExternalMessage (Ignored while %s)", ui_.Switching() ? "switching" : "in menu");
      return 0;
    }
  }
  // Whether Dispatch returns or faults, the reply is 0.
  PL_GUARD_VOID([&] { Dispatch(code, arg); });
  return 0;
}

void CExternalMessages::Dispatch(UINT code, LPARAM arg) {
  switch (code) {
    // arg 0 loads and arg 1 saves the current desktop's icon layout; with desktop icons turned off
    // the request only beeps, and any other arg or a missing icons_ does nothing.
    case EXT_ICON_POSITIONS:
      if (!settings_.global.enableDesktopIcons) MessageBeep(MB_OK);
      else if (arg == 0 && icons_) icons_->LoadIconLayout();
      else if (arg == 1 && icons_) icons_->SaveIconLayout();
      break;
    case EXT_POWER: OnPower(arg); break;
    // These changes are not handled here: the timer id is handed out through recoveryRequested.
    case EXT_WORKAREA_CHANGE: recoveryRequested.Emit(PL_TIMER_WORKAREA_CHANGE); break;
    case EXT_DISPLAY_CHANGE: recoveryRequested.Emit(PL_TIMER_DISPLAY_CHANGE); break;
    case EXT_HOTKEY: hotKeys_.OnHotKey(int(arg)); break;
    case EXT_START_COMMAND: RunStartCommand(); break;
    case EXT_REROUTE_POPUP: ReroutePopup(reinterpret_cast<HWND>(arg)); break;
    case EXT_SHUTDOWN: shutdownRequested.Emit(); break;
    case EXT_WINDOW_ACTIVATED:
    // One handler serves both codes; its first argument is true for a deactivation.
    case EXT_WINDOW_DEACTIVATED: activation_.OnWindowActivation(code == EXT_WINDOW_DEACTIVATED, reinterpret_cast<HWND>(arg)); break;
    case EXT_TOOLBAR_CONTEXT:
      // This code is not in kGates, so the menu check is made here: no second menu opens over an
      // open one, and -1 asks for the menu of no particular desktop.
      if (!ui_.InMenu()) {
        pldLog(3, "CPLMain::OnExternalMessage: Received EXT_TOOLBAR_CONTEXT");
        ShowMenu(-1);
      }
      break;
    case EXT_ROLL_UP:
      // The handle comes from another process, so only a live window is passed on; true means roll
      // up.
      if (IsWindow(reinterpret_cast<HWND>(arg))) rollRequested.Emit(reinterpret_cast<HWND>(arg), true);
      break;
    case EXT_ROLL_DOWN:
      if (IsWindow(reinterpret_cast<HWND>(arg))) rollRequested.Emit(reinterpret_cast<HWND>(arg), false);
      break;
    case EXT_DESKTOP_MENU:
      // arg must be a desktop index from 0 to Count() - 1, otherwise nothing is shown.
      if (!ui_.InMenu() && ValidDesktop(int(arg))) ShowMenu(int(arg));
      break;
    case EXT_MOVE_ICON:
    case EXT_COPY_ICON:
    case EXT_POSITION_ICON:
    case EXT_REMOVE_ICON: OnIconCode(code, arg); break;
    default: break;  // 4, 16, 28 and unknown codes: nothing to do
  }
}

void CExternalMessages::ShowMenu(int desktop) {
  // The scope covers the whole emission, so gated codes that arrive while a listener shows its
  // menu are dropped.
  CUiState::MenuScope menu(ui_);
  menuRequested.Emit(desktop);
}

void CExternalMessages::OnPower(LPARAM event) {
  // A suspend query and the suspend itself may both arrive; suspended_ makes the layout be saved
  // only on the first. A failed query or any resume clears the flag, and a resume also asks for
  // the resume recovery timer.
  switch (event) {
    case PBT_APMQUERYSUSPEND:
    case PBT_APMSUSPEND:
      if (suspended_) break;
      pldLog(3, "OnExternalMessage: Suspend mode");
      suspended_ = true;
      if (icons_) icons_->SaveIconLayout();
      break;
    case PBT_APMQUERYSUSPENDFAILED:
      pldLog(3, "OnExternalMessage: Suspend mode failed");
      suspended_ = false;
      break;
    case PBT_APMRESUMECRITICAL:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMEAUTOMATIC:
      suspended_ = false;
      recoveryRequested.Emit(PL_TIMER_RESUME);
      break;
    default: break;
  }
}

// ---- Start command ------------------------------------------------------------------------------

void CExternalMessages::RunStartCommand() {
  std::string command;
  DWORD type = 0;
  {
    // The registry object lives only in this block, so it is gone before any prompt or start.
    CReg reg(PL_REG_SETTINGS);
    if (!reg.ReadString(PL_REG_START_COMMAND, command, &type) || command.empty()) {
      // Missing, empty, of another type or longer than 1024 bytes: nothing is started.
      pldLog(1, "CPLMain::OnExternalMessage: No usable StartCommand");
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
  }
  // The split is at the first comma: "2,notepad.exe a,b" starts "notepad.exe a,b" on desktop index
  // 1. A text without a comma only beeps, while a bad number gets a message box.
  size_t comma = command.find(',');
  if (comma == std::string::npos) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  int d = StartCommandDesktop(command.substr(0, comma), model_.Count());
  if (d < 0) {
    prompt_.Ask("Invalid Desktop Number in Start Command", "Plurana - Start", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  slots_.StartOnDesk(command.substr(comma + 1), "", d);
}

// ---- Pop-ups whose owner waits on another desktop -----------------------------------------------

void CExternalMessages::ReroutePopup(HWND popup) {
  pldLog(4, "Entered CPLMain::ReroutePopup(%X)", unsigned(UINT_PTR(popup)));
  // Bit n of the desktop map stands for desktop n; with map 0b101 and current desktop 2 the pop-up
  // is left alone.
  const int current = model_.Current();
  // The stored map: an unmapped visible pop-up counts as on the current desktop elsewhere, which
  // is exactly the case to handle here.
  DWORD map = DWORD(reinterpret_cast<UINT_PTR>(GetPropA(popup, PL_PROP_DESKTOP_MAP)));
  if ((map >> current) & 1) return;
  if (!model_.IsManagedWindow(popup, true) || CSwitcher::IsWindowDisabled(popup)) return;
  HWND parent = ParentOrOwner(popup);
  // Only a pop-up whose parent or owner is a live but hidden window is rerouted, since a visible
  // owner is on the current desktop.
  if (!parent || !IsWindow(parent) || IsWindowVisible(parent)) return;
  const bool switching = ui_.Switching();
  bool hidden = false;
  // The pop-up is queued on every other desktop that holds its owner and that desktop is marked
  // for attention; during a switch its source and target desktops are skipped.
  for (int i = 0; i < model_.Count(); ++i) {
    if (i == current || !model_.IsWindowOnDesktop(parent, i)) continue;
    if (switching && (i == switcher_.Source() || i == switcher_.Target())) continue;
    // Hiding and handing focus back happen once, on the first desktop found; when no desktop
    // qualifies the pop-up stays shown.
    if (!hidden) {
      ShowWindowAsync(popup, SW_HIDE);
      HWND last = model_.GetLastActiveWindow(current);
      if (switcher_.ActivateOnSwitch() && last && IsWindow(last)) SetForegroundWindow(last);
      hidden = true;
    }
    model_.AddWaitingPopup(i, popup);
    model_.SetAttention(i, true);
    pldLog(3, "CPLMain::ReroutePopup: Pop-up %X waits on desktop %d", unsigned(UINT_PTR(popup)), i);
  }
}

// ---- Desktop icon names -------------------------------------------------------------------------

bool CExternalMessages::CollectIconNames(std::vector<std::string>& names) {
  names.clear();
  HWND main = main_.hwnd();
  // The count is the property's value itself. Icon k is the string-named property whose value is
  // PL_ICON_NAME_PROP_BASE + k, so each name is found by its value: with count 3 the values BASE,
  // BASE + 1 and BASE + 2 are searched in that order.
  UINT_PTR count = reinterpret_cast<UINT_PTR>(GetPropA(main, PL_PROP_PLC_NUMBER_OF_ICONS));
  if (count == 0) {
    pldLog(1, "CPLMain::OnExternalMessage: No icons to get");
    return false;
  }
  for (UINT_PTR i = 0; i < count; ++i) {
    PropSearch search{reinterpret_cast<HANDLE>(UINT_PTR(PL_ICON_NAME_PROP_BASE + i)), {}, false};
    EnumPropsExA(main, &FindPropByValue, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
      pldLog(1, "CPLMain::OnExternalMessage: Failed to find prop");
      names.clear();
      // The names after the gap are of no use any more; left in place they would be read as part
      // of the next request.
      for (UINT_PTR k = i + 1; k < count && k < 0x100; ++k) {
        PropSearch rest{reinterpret_cast<HANDLE>(UINT_PTR(PL_ICON_NAME_PROP_BASE + k)), {}, false};
        EnumPropsExA(main, &FindPropByValue, reinterpret_cast<LPARAM>(&rest));
        if (rest.found) RemovePropA(main, rest.name.c_str());
      }
      return false;
    }
    // Each property is removed as soon as it is read, so a set of names serves one request only.
    RemovePropA(main, search.name.c_str());
    names.push_back(search.name);
  }
  if (names.empty()) {
    pldLog(1, "CPLMain::OnExternalMessage: No valid icons");
    return false;
  }
  return true;
}

void CExternalMessages::OnIconCode(UINT code, LPARAM arg) {
  if (code == EXT_POSITION_ICON) pldLog(3, "CPLMain::OnExternalMessage: Recevied EXT_POSITION_ICON");
  if (code == EXT_REMOVE_ICON) pldLog(3, "CPLMain::OnExternalMessage: Recevied EXT_REMOVE_ICON");
  std::vector<std::string> names;
  // Names are collected, and so removed, before icons_ is checked, so a request is used up even
  // when no layouts are set.
  if (!CollectIconNames(names)) return;
  if (!icons_) {
    pldLog(3, "CPLMain::OnExternalMessage: No desktop icon layouts for code %u", code);
    return;
  }
  // arg is the target desktop; positioning and removal do not use it.
  const int target = int(arg);
  switch (code) {
    case EXT_MOVE_ICON:
      if (!ValidDesktop(target)) return;
      for (const auto& name : names) {
        pldLog(3, "CPLMain::OnExternalMessage: Calling MoveCopyIconToDesktop(TRUE, %s, %d, ...)", name.c_str(), target);
        // A move takes a global icon from the global desktop and any other icon from the current
        // desktop.
        icons_->MoveCopyIconToDesktop(true, name, target, icons_->IsGlobalIcon(name) ? PL_GLOBAL_DESKTOP : model_.Current());
      }
      break;
    case EXT_COPY_ICON:
      // A copy may also go to the global desktop, which a move of an icon may not.
      if (!ValidDesktop(target) && target != PL_GLOBAL_DESKTOP) return;
      for (const auto& name : names) {
        pldLog(3, "CPLMain::OnExternalMessage: Calling MoveCopyIconToDesktop(FALSE, %s, %d, ...)", name.c_str(), target);
        icons_->MoveCopyIconToDesktop(false, name, target, model_.Current());
      }
      break;
    case EXT_POSITION_ICON: icons_->PositionIconOnAllDesktops(names); break;
    case EXT_REMOVE_ICON: icons_->RemoveIconsFromCurrentDesktop(names); break;
  }
}

// ---- WM_USER + 2006 to 2010 ---------------------------------------------------------------------

// Windows of other programs that take part in desktops; the desktop window, the taskbar, the
// program's own windows, child windows and dead handles are refused.
bool CExternalMessages::AcceptsWindow(HWND w) const { return model_.IsManagedWindow(w, false); }

// The checks run in order: acceptable window, desktop valid or global, password, then the move
// itself. Any failure, and any fault inside the guard, replies PL_REPLY_REFUSED. A window moved to
// the global desktop is also added to the persistent global windows when it is not there yet.
LRESULT CExternalMessages::OnExtMoveWindowToDesktop(HWND w, int d) {
  pldLog(4, "Entered CPLMain::OnExtMoveWindowToDesktop(%d, %d)", int(UINT_PTR(w)), d);
  return PL_GUARD(LRESULT(PL_REPLY_REFUSED), [&]() -> LRESULT {
    if (!AcceptsWindow(w) || !(ValidDesktop(d) || d == PL_GLOBAL_DESKTOP)) {
      pldLog(4, "Leaving CPLMain::OnExtMoveWindowToDesktop (Invalid window or desktop)");
      return PL_REPLY_REFUSED;
    }
    if (!passwords_.VerifyDesktopPassword(d)) return PL_REPLY_REFUSED;
    if (!moveCopy_.MoveCopyWindowToDesktop(Transfer::Move, w, d, moveCopy_.MoveSource(w, d))) return PL_REPLY_REFUSED;
    model_.SetLastActiveWindow(d, w);
    if (d == PL_GLOBAL_DESKTOP && !moveCopy_.IsPersistentGlobal(w)) moveCopy_.AddToPersistentGlobal(w);
    return PL_REPLY_DONE;
  });
}

// Unlike a move, a copy to the global desktop is refused, and the source is always the current
// desktop.
LRESULT CExternalMessages::OnExtCopyWindowToDesktop(HWND w, int d) {
  pldLog(4, "Entered CPLMain::OnExtCopyWindowToDesktop(%d, %d)", int(UINT_PTR(w)), d);
  return PL_GUARD(LRESULT(PL_REPLY_REFUSED), [&]() -> LRESULT {
    if (!AcceptsWindow(w) || !ValidDesktop(d)) {
      pldLog(4, "Leaving CPLMain::OnExtCopyWindowToDesktop (Invalid window or desktop)");
      return PL_REPLY_REFUSED;
    }
    if (!passwords_.VerifyDesktopPassword(d)) return PL_REPLY_REFUSED;
    if (!moveCopy_.MoveCopyWindowToDesktop(Transfer::Copy, w, d, model_.Current())) return PL_REPLY_REFUSED;
    model_.SetLastActiveWindow(d, w);
    return PL_REPLY_DONE;
  });
}

LRESULT CExternalMessages::OnExtRemoveWindowFromDesktop(HWND w) {
  pldLog(4, "Entered CPLMain::OnExtRemoveWindowFromDesktop(%X)", unsigned(UINT_PTR(w)));
  return PL_GUARD(LRESULT(0), [&]() -> LRESULT {
    const int current = model_.Current();
    // With current desktop 1 the bit is 0b10: a map of 0b110 passes, while 0b10 alone or 0b100
    // only beeps; a refused window counts as map 0.
    const DWORD bit = 1u << current;
    DWORD map = AcceptsWindow(w) ? model_.GetDesktopMap(w) : 0;
    // Only a window that is on this desktop and on another one too can leave this one.
    if (!(map & bit) || map == bit) {
      MessageBeep(MB_OK);
      return 0;
    }
    model_.RemoveWindowFromDesktop(w, current);
    // The reply is 1 only when the window was removed; a beep, a refusal or a fault replies 0.
    return 1;
  });
}

LRESULT CExternalMessages::OnExtIsWindowPresent(HWND w, int d) {
  // There is no fault guard here; a bad desktop number or a dead handle replies 0.
  if (!(ValidDesktop(d) || d == PL_GLOBAL_DESKTOP) || !IsWindow(w)) return 0;
  return model_.IsWindowOnDesktop(w, d) ? 1 : 0;
}

LRESULT CExternalMessages::OnExtRelocateWindow(HWND w, int slot) { return slots_.OnExtRelocateWindow(w, slot); }
