/*
 * Keeps the notification-area icons in step with the desktop model and settings, and turns clicks
 * on them and control-menu commands into switch requests and signals. Every add, modify and delete
 * goes through Notify, which fills one NOTIFYICONDATAA and hands it to sender_ together with any
 * icon it holds. Which set is shown depends on showTrayControls and controlMode: one default icon,
 * a compact previous/indicator/next trio, or one icon per desktop plus Arrange. Removal decides
 * from the same settings as adding, so the setters remove before storing a new value and add after
 * it. Attention requests are counted so that one blink timer runs while any is pending.
 */
#include "Tray.h"
#include <shellapi.h>
#include <algorithm>
#include "ControlMenu.h"
#include "SehGuard.h"
#include "framework/Handles.h"
#include "framework/Window.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

// Used as cbSize in place of sizeof(NOTIFYICONDATAA), which fixes the structure layout the shell
// is told to read.
constexpr DWORD kNotifyIconDataSize = 488;  // version-2 ANSI layout
// Period of PL_TIMER_BLINK; each tick flips a desktop's blink phase, so an attention mark shows
// for 500 ms, then hides for 500 ms.
constexpr UINT kBlinkMs = 500;
// The longest RemoveTrayIcons waits for sender_ to pass on its queued requests before only logging
// that they were not taken.
constexpr DWORD kRemoveWaitMs = 2000;
// Tip of the default icon only when it is added; later modifications give it the current desktop's
// own tip.
constexpr const char* kDefaultTip = "Plurana - Arrange";

// Identifier of a desktop's icon in the extended set.
UINT DesktopIconId(int desktop) { return TRAY_DESKTOP_FIRST + UINT(desktop); }

}  // namespace

CTray::CTray(Settings& settings, CDeskModel& model, CDesktopIcons& icons, const CWindow& main, CUiState& ui,
             ISwitchRequests& switcher, CSignal<>& settingsApplied)
    : settings_(settings), model_(model), icons_(icons), main_(main), ui_(ui), switcher_(switcher),
      settingsApplied_(settingsApplied) {}

// Icons, tray callbacks, the blink timer and the control menu all belong to the message-handler
// window, so their messages arrive there.
HWND CTray::Owner() const { return main_.hwnd(); }

// ---- Shell_NotifyIcon forms ---------------------------------------------------------------------

void CTray::Notify(DWORD action, UINT id, UniqueIcon icon, UINT resource, const std::string* tip) {
  // Zero-initialised, so any flag, icon or tip that is not set below stays empty; a delete needs
  // only the size, window and id.
  NOTIFYICONDATAA data{};
  data.cbSize = kNotifyIconDataSize;
  data.hWnd = Owner();
  data.uID = id;
  if (action != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = PL_WM_TRAY;
    // A resource id takes precedence over a passed icon; the 16x16 image is loaded into icon and
    // handed on with the request like a passed one.
    if (resource)
      icon.reset(static_cast<HICON>(LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(resource), IMAGE_ICON, 16,
                                               16, LR_DEFAULTCOLOR)));
    // With no icon (no resource, or a failed load), NIF_ICON stays off, so a modify keeps the
    // shell's current image; ModifyTip depends on this.
    if (icon) data.uFlags |= NIF_ICON;
    if (tip) {
      data.uFlags |= NIF_TIP;
      lstrcpynA(data.szTip, tip->c_str(), sizeof(data.szTip));  // cut to 127 characters
    }
  }
  // Ownership of the icon moves to the sender along with the request.
  sender_.Send(action, data, std::move(icon));
}

void CTray::AddWithIcon(UINT id, HICON icon, const std::string& tip) { Notify(NIM_ADD, id, UniqueIcon(icon), 0, &tip); }

void CTray::ModifyWithIcon(UINT id, HICON icon, const std::string& tip) {
  Notify(NIM_MODIFY, id, UniqueIcon(icon), 0, &tip);
}

// The id doubles as the icon resource, so TRAY_PREV, TRAY_NEXT and TRAY_ARRANGE are also the ids
// of their normal images.
void CTray::AddResource(UINT id, const std::string& tip) { Notify(NIM_ADD, id, UniqueIcon(), id, &tip); }
void CTray::ModifyResource(UINT id, UINT resource, const std::string& tip) { Notify(NIM_MODIFY, id, UniqueIcon(), resource, &tip); }
void CTray::ModifyTip(UINT id, const std::string& tip) { Notify(NIM_MODIFY, id, UniqueIcon(), 0, &tip); }
void CTray::Delete(UINT id) { Notify(NIM_DELETE, id, UniqueIcon(), 0, nullptr); }

// ---- Icon sets ----------------------------------------------------------------------------------

int CTray::Wrap(int d) const { return WrapDesktop(d, model_.Count()); }

void CTray::AddDefaultTrayIcon(int desktop) {
  pldLog(4, "Entered CPLMain::AddDefaultTrayIcon(%d)", desktop);
  PL_GUARD_VOID([&] {
    // The desktop is drawn as if it were current, and the third argument tells GetDesktopIcon
    // whether extended mode (controlMode 1) is on.
    AddWithIcon(TRAY_DEFAULT, icons_.GetDesktopIcon(desktop, desktop, settings_.global.controlMode == 1, IconForm::Tray),
                kDefaultTip);
  });
  pldLog(4, "Leaving CPLMain::AddDefaultTrayIcon");
}

void CTray::ModifyDefaultTrayIcon(int desktop) {
  pldLog(4, "Entered CPLMain::ModifyDefaultTrayIcon(%d)", desktop);
  PL_GUARD_VOID([&] {
    ModifyWithIcon(TRAY_DEFAULT, icons_.GetDesktopIcon(desktop, desktop, settings_.global.controlMode == 1, IconForm::Tray),
                   icons_.GetDesktopTip(desktop));
  });
  pldLog(4, "Leaving CPLMain::ModifyDefaultTrayIcon");
}

void CTray::RemoveDefaultTrayIcon() {
  pldLog(4, "Entered CPLMain::RemoveDefaultTrayIcon");
  Delete(TRAY_DEFAULT);
  pldLog(4, "Leaving CPLMain::RemoveDefaultTrayIcon");
}

void CTray::AddCompactTrayIcons(int current) {
  pldLog(4, "Entered CPLMain::AddCompactTrayIcons(%d)", current);
  PL_GUARD_VOID([&] {
    // The arrows' tips name Wrap(current - 1) and Wrap(current + 1), the same desktops
    // StepWithArrow names after a step.
    current = Wrap(current);
    int previous = Wrap(current - 1), next = Wrap(current + 1);
    // The compact indicator uses TRAY_DESKTOP_FIRST, the same id as desktop 0's icon in the
    // extended set, and is always drawn non-extended.
    auto indicator = [&] {
      AddWithIcon(TRAY_DESKTOP_FIRST, icons_.GetDesktopIcon(current, current, false, IconForm::Tray),
                  icons_.GetDesktopTip(current));
    };
    // Windows XP shows the newest icon first: add right to left there.
    if (IsXp()) {
      AddResource(TRAY_NEXT, icons_.GetDesktopTip(next));
      indicator();
      AddResource(TRAY_PREV, icons_.GetDesktopTip(previous));
    } else {
      AddResource(TRAY_PREV, icons_.GetDesktopTip(previous));
      indicator();
      AddResource(TRAY_NEXT, icons_.GetDesktopTip(next));
    }
  });
  pldLog(4, "Leaving CPLMain::AddCompactTrayIcons");
}

void CTray::RemoveCompactTrayIcons() {
  pldLog(4, "Entered CPLMain::RemoveCompactTrayIcons");
  Delete(TRAY_PREV);
  // This id is shared with desktop 0 of the extended set, so this delete also removes that icon if
  // it is still there.
  Delete(TRAY_DESKTOP_FIRST);
  Delete(TRAY_NEXT);
  pldLog(4, "Leaving CPLMain::RemoveCompactTrayIcons");
}

void CTray::AddExpandedTrayIcons(int count, int current) {
  pldLog(4, "Entered CPLMain::AddExpandedTrayIcons(%d, %d)", count, current);
  PL_GUARD_VOID([&] {
    // Clamped to 0..PL_MAX_DESKTOPS, keeping ids within the range OnLButtonDown maps back to
    // desktops; a count of 0 or less adds only Arrange.
    count = std::min(std::max(count, 0), PL_MAX_DESKTOPS);
    auto desktop = [&](int i) {
      pldLog(3, "CPLMain::AddExpandedTrayIcons: Adding icon for desktop %d", i);
      AddWithIcon(DesktopIconId(i), icons_.GetDesktopIcon(i, current, true, IconForm::Tray), icons_.GetDesktopTip(i));
    };
    if (IsXp()) {
      AddResource(TRAY_ARRANGE, icons_.GetArrangeLabel(LabelForm::Tooltip));
      // Newest-first order: Arrange goes in first and desktops are added from last to first, so
      // they still read 0, 1, … then Arrange.
      for (int i = count - 1; i >= 0; --i) desktop(i);
    } else {
      for (int i = 0; i < count; ++i) desktop(i);
      AddResource(TRAY_ARRANGE, icons_.GetArrangeLabel(LabelForm::Tooltip));
    }
  });
  pldLog(4, "Leaving CPLMain::AddExpandedTrayIcons");
}

void CTray::RemoveExpandedTrayIcons(int count) {
  pldLog(4, "Entered CPLMain::RemoveExpandedTrayIcons(%d)", count);
  // Clamped the same way; RefreshTrayIcons passes PL_MAX_DESKTOPS so that every possible desktop
  // id is deleted, whatever the count was when the icons were added.
  count = std::min(std::max(count, 0), PL_MAX_DESKTOPS);
  for (int i = 0; i < count; ++i) Delete(DesktopIconId(i));
  Delete(TRAY_ARRANGE);
  pldLog(4, "Leaving CPLMain::RemoveExpandedTrayIcons");
}

void CTray::AddTrayIcons() {
  pldLog(4, "Entered CPLMain::AddTrayIcons");
  const GlobalSettings& g = settings_.global;
  // The same three-way choice as RemoveTrayIcons, so icons are added and removed under the same
  // settings.
  if (!g.showTrayControls) AddDefaultTrayIcon(model_.Current());
  else if (g.controlMode == 1) AddExpandedTrayIcons(model_.Count(), model_.Current());
  else AddCompactTrayIcons(model_.Current());
  pldLog(4, "Leaving CPLMain::AddTrayIcons");
}

void CTray::RemoveTrayIcons() {
  pldLog(4, "Entered CPLMain::RemoveTrayIcons");
  const GlobalSettings& g = settings_.global;
  // Needs the same showTrayControls, controlMode and Count that the matching add saw, or icons of
  // another set are left behind.
  if (!g.showTrayControls) RemoveDefaultTrayIcon();
  else if (g.controlMode == 1) RemoveExpandedTrayIcons(model_.Count());
  else RemoveCompactTrayIcons();
  // At the end the icons must be gone before the program is.
  if (!sender_.Drain(kRemoveWaitMs)) pldLog(1, "CPLMain::RemoveTrayIcons: The shell did not take the requests");
  pldLog(4, "Leaving CPLMain::RemoveTrayIcons");
}

void CTray::RefreshTrayIcons() {
  pldLog(4, "Entered CPLMain::RefreshTrayIcons");
  // Deletes the ids of all three sets whatever the settings say now, then adds the set they call
  // for, which recovers after the count or mode changed without a matching remove.
  Delete(TRAY_DEFAULT);
  RemoveCompactTrayIcons();
  RemoveExpandedTrayIcons(PL_MAX_DESKTOPS);
  AddTrayIcons();
  pldLog(4, "Leaving CPLMain::RefreshTrayIcons");
}

// ---- Following switches and attention -----------------------------------------------------------

void CTray::OnDesktopSwitch(int from, int to) {
  pldLog(4, "Entered CPLMain::UpdateTrayIcons(%d, %d)", from, to);
  PL_GUARD_VOID([&] {
    if (!CDeskModel::ValidDesktop(to)) return;
    // Showing a desktop ends its attention, whether it came from a request here or from the
    // model's own flag.
    if (requested_[to] || model_.Attention(to)) model_.SetAttention(to, false);
    const GlobalSettings& g = settings_.global;
    if (!g.showTrayControls) {
      ModifyDefaultTrayIcon(to);
    } else if (g.controlMode == 1) {
      ModifyWithIcon(DesktopIconId(to), icons_.GetDesktopIcon(to, to, true, IconForm::Tray), icons_.GetDesktopTip(to));
      // The previous desktop is redrawn against the new current so it loses the current look; when
      // from equals to, it was already redrawn above.
      if (CDeskModel::ValidDesktop(from) && from != to)
        ModifyWithIcon(DesktopIconId(from), icons_.GetDesktopIcon(from, to, true, IconForm::Tray),
                       icons_.GetDesktopTip(from));
    } else {
      // In compact mode the arrows keep their images and only their tips change, while the
      // indicator gets the new desktop's icon.
      ModifyTip(TRAY_PREV, icons_.GetDesktopTip(Wrap(to - 1)));
      ModifyWithIcon(TRAY_DESKTOP_FIRST, icons_.GetDesktopIcon(to, to, false, IconForm::Tray), icons_.GetDesktopTip(to));
      ModifyTip(TRAY_NEXT, icons_.GetDesktopTip(Wrap(to + 1)));
    }
  });
  pldLog(4, "Leaving CPLMain::UpdateTrayIcons");
}

// The icon that shows desktop d's attention: its own icon in the extended set, else the single
// icon of the current desktop (the default icon or the compact indicator).
void CTray::RebuildDesktopIcon(int desktop) {
  const GlobalSettings& g = settings_.global;
  int current = model_.Current();
  if (!g.showTrayControls) {
    ModifyDefaultTrayIcon(current);
  } else if (g.controlMode == 1) {
    // Desktops at or beyond the count have no icon in the extended set, so nothing is sent for
    // them.
    if (desktop < model_.Count())
      ModifyWithIcon(DesktopIconId(desktop), icons_.GetDesktopIcon(desktop, current, true, IconForm::Tray),
                     icons_.GetDesktopTip(desktop));
  } else {
    ModifyWithIcon(TRAY_DESKTOP_FIRST, icons_.GetDesktopIcon(current, current, false, IconForm::Tray),
                   icons_.GetDesktopTip(current));
  }
}

void CTray::OnAttentionChanged(int desktop, bool on) {
  pldLog(4, "Entered CPLMain::SetDesktopAttention(%u, %u)", unsigned(desktop), unsigned(on));
  PL_GUARD_VOID([&] {
    if (!CDeskModel::ValidDesktop(desktop)) return;
    // Clearing resets the phase, so the rebuild below draws the attention mark shown and a later
    // request starts from the same phase.
    if (!on) blinkPhase_[desktop] = false;
    // One request per desktop: a second pop-up or a clear without a request changes nothing.
    if (on != requested_[desktop]) {
      requested_[desktop] = on;
      // attentionCount_ counts desktops with a request. The first one starts the timer and the
      // last one to clear kills it; with requests on desktops 1 and 2, clearing 1 leaves the timer
      // running and clearing 2 stops it.
      if (on && attentionCount_++ == 0) SetTimer(Owner(), PL_TIMER_BLINK, kBlinkMs, nullptr);
      if (!on && --attentionCount_ == 0) KillTimer(Owner(), PL_TIMER_BLINK);
    }
    // Rebuilt even when the request did not change, so a repeated pop-up still refreshes the icon.
    RebuildDesktopIcon(desktop);
  });
  pldLog(4, "Leaving CPLMain::SetDesktopAttention");
}

void CTray::OnBlinkTimer() {
  PL_GUARD_VOID([&] {
    for (int d = 0; d < PL_MAX_DESKTOPS; ++d) {
      if (!requested_[d]) continue;
      // When no waiting pop-up remains for d, its attention is cleared in the model and d is not
      // blinked on this tick.
      if (model_.PruneWaitingPopups(d) == 0) {
        model_.SetAttention(d, false);
        continue;
      }
      blinkPhase_[d] = !blinkPhase_[d];
      // The phase goes false→true on one tick (mark shown) and true→false on the next (mark
      // hidden). The mark is hidden only while this icon and the blinkChanged listeners redraw,
      // then restored for all other drawing.
      icons_.HideAttention(d, !blinkPhase_[d]);
      RebuildDesktopIcon(d);
      blinkChanged.Emit(d);
      icons_.HideAttention(d, false);
    }
  });
}

// ---- Settings -----------------------------------------------------------------------------------

void CTray::SetShowTrayControls(bool on, bool apply) {
  pldLog(4, "Entered CPLMain::SetShowTrayControls(%d, %d)", int(on), int(apply));
  // Only a real change with apply set swaps the icon sets and emits settingsApplied_; otherwise
  // the value is just stored and the shown icons stay as they are.
  if (apply && on != settings_.global.showTrayControls) {
    RemoveTrayIcons();
    settings_.global.showTrayControls = on;
    AddTrayIcons();
    settingsApplied_.Emit();
  } else {
    settings_.global.showTrayControls = on;
  }
  pldLog(4, "Leaving CPLMain::SetShowTrayControls");
}

void CTray::SetControlMode(DWORD mode, bool apply) {
  pldLog(4, "Entered CPLMain::SetControlMode(%lu, %d)", mode, int(apply));
  // An unchanged mode does nothing even with apply set, whereas SetShowTrayControls always stores
  // its value.
  if (mode != settings_.global.controlMode) {
    if (apply) {
      RemoveTrayIcons();
      settings_.global.controlMode = mode;
      AddTrayIcons();
      settingsApplied_.Emit();
    } else {
      settings_.global.controlMode = mode;
    }
  }
  pldLog(4, "Leaving CPLMain::SetControlMode");
}

// ---- Mouse input --------------------------------------------------------------------------------

void CTray::OnTrayCallback(WPARAM id, LPARAM mouseMessage) {
  // Only these three mouse messages are passed to the owner, as the same message with the icon id
  // in wParam; moves, button-ups and the rest are dropped.
  switch (mouseMessage) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      SendMessageA(Owner(), UINT(mouseMessage), id, 0);
      break;
    default:
      break;
  }
}

void CTray::StepDesktop(int step) {
  // With 4 desktops, current 3 and step +1, the target is 4, which is out of range: it switches to
  // Wrap(4) only when enableHotKeyWrapAround is on, and otherwise beeps and stays.
  int target = model_.Current() + step;
  bool wrapped = target < 0 || target >= model_.Count();
  if (!wrapped || settings_.global.enableHotKeyWrapAround) switcher_.SwitchToDesktop(Wrap(target), true);
  else MessageBeep(0);
}

void CTray::StepWithArrow(UINT id, UINT pressed, int step) {
  // The arrow shows its pressed image during the step, then gets its normal image back (resource
  // id equal to id) with a tip recomputed from whatever Current is after StepDesktop.
  ModifyResource(id, pressed, icons_.GetDesktopTip(Wrap(model_.Current() + step)));
  StepDesktop(step);
  ModifyResource(id, id, icons_.GetDesktopTip(Wrap(model_.Current() + step)));
}

void CTray::OnLButtonDown(UINT id) {
  pldLog(4, "Entered CPLMain::OnLButtonDown(%u)", id);
  PL_GUARD_VOID([&] {
    // While the UI is busy a click only beeps; it neither steps nor opens Arrange.
    if (ui_.Busy()) {
      MessageBeep(0);
      return;
    }
    switch (id) {
      case TRAY_PREV: StepWithArrow(TRAY_PREV, IDI_PREV_DESKTOP_PRESSED, -1); break;
      case TRAY_NEXT: StepWithArrow(TRAY_NEXT, IDI_NEXT_DESKTOP_PRESSED, +1); break;
      case TRAY_DEFAULT:
      case TRAY_ARRANGE: arrangeRequested.Emit(); break;
      default:
        if (id < TRAY_DESKTOP_FIRST || id >= TRAY_DESKTOP_FIRST + PL_MAX_DESKTOPS) break;
        // In controlMode 0 any id in the desktop range (the compact indicator) opens Arrange. In
        // extended mode with tray controls on it switches, and the count check ignores ids beyond
        // the current count.
        if (settings_.global.controlMode == 0) {
          arrangeRequested.Emit();
        } else if (settings_.global.showTrayControls) {
          int desktop = int(id - TRAY_DESKTOP_FIRST);
          if (desktop < model_.Count()) switcher_.SwitchToDesktop(desktop, true);
        }
        break;
    }
  });
  pldLog(4, "Leaving CPLMain::OnLButtonDown");
}

void CTray::OnLButtonDblClk(UINT id) {
  pldLog(4, "Entered CPLMain::OnLButtonDblClk(%u)", id);
  // A double-click on an arrow is ignored because its WM_LBUTTONDOWN has already stepped; on other
  // icons it opens Arrange unless the UI is busy.
  if (id == TRAY_PREV || id == TRAY_NEXT) return;
  if (!ui_.Busy()) arrangeRequested.Emit();
}

void CTray::OnRButtonDown(UINT id) {
  pldLog(4, "Entered CPLMain::OnRButtonDown(%u)", id);
  // A right-click while a menu is already up is ignored; MenuScope spans the whole ShowControlMenu
  // call, including the modal TrackPopupMenu.
  if (ui_.InMenu()) return;
  CUiState::MenuScope menu(ui_);
  ShowControlMenu(id, true);
}

// ---- Control menu -------------------------------------------------------------------------------

void CTray::ShowControlMenu(UINT clicked, bool fromTray) {
  pldLog(4, "Entered CPLMain::ShowControlMenu(%u, %d)", clicked, int(fromTray));
  PL_GUARD_VOID([&] {
    ControlMenuRequest request;
    request.clicked = clicked;
    request.fromTray = fromTray;
    request.current = model_.Current();
    request.count = model_.Count();
    request.platform = model_.Platform();
    // Without a toolbar the menu shows it as hidden and not vertical.
    request.toolBarVisible = toolBar_ && toolBar_->ToolBarVisible();
    request.toolBarVertical = toolBar_ && toolBar_->ToolBarVertical();
    HWND owner = Owner();
    // Bringing the owner to the foreground before tracking, and posting WM_NULL afterwards, lets
    // the menu close when the user clicks elsewhere.
    SetForegroundWindow(owner);
    UniqueMenu root(LoadMenuA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(IDR_CONTROL_MENU)));
    if (!root) return;
    // The shown menu is the first submenu of the loaded resource; root owns the whole tree and
    // destroys it after tracking.
    HMENU menu = GetSubMenu(root.get(), 0);
    if (menu) {
      BuildControlMenu(menu, request, settings_, icons_);
      POINT at{};
      GetCursorPos(&at);
      // From the tray, the menu's bottom-right corner is at the cursor, so it opens above and to
      // the left of the notification area.
      UINT flags = fromTray ? TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON : TPM_RIGHTBUTTON;
      // No TPM_RETURNCMD is passed, so the chosen item reaches the owner as WM_COMMAND rather than
      // being returned here.
      TrackPopupMenu(menu, flags, at.x, at.y, 0, owner, nullptr);
    }
    root.reset();
    PostMessageA(owner, WM_NULL, 0, 0);
  });
  pldLog(4, "Leaving CPLMain::ShowControlMenu");
}

bool CTray::OnCommand(UINT id) {
  // Inclusive range; a busy UI or a desktop beyond the count consumes the command silently, with
  // no beep as on a tray click.
  if (id >= ID_DESKTOP_FIRST && id <= ID_DESKTOP_LAST) {
    int desktop = int(id - ID_DESKTOP_FIRST);
    if (!ui_.Busy() && desktop < model_.Count()) switcher_.SwitchToDesktop(desktop, true);
    return true;
  }
  if (id >= ID_DESKTOP_CONFIGURE_FIRST && id < ID_DESKTOP_CONFIGURE_FIRST + PL_MAX_DESKTOPS) {
    // Half-open range of PL_MAX_DESKTOPS ids; the desktop index goes with the request, whereas
    // ID_OPTIONS below passes -1.
    optionsRequested.Emit(int(id - ID_DESKTOP_CONFIGURE_FIRST));
    return true;
  }
  switch (id) {
    case ID_ARRANGE:
    case TRAY_DEFAULT: arrangeRequested.Emit(); return true;
    case ID_OPTIONS: optionsRequested.Emit(-1); return true;
    case ID_TRAY_CONTROLS: SetShowTrayControls(!settings_.global.showTrayControls, true); return true;
    // Toggles between modes 1 and 0; any other stored value becomes 1.
    case ID_CONTROL_MODE: SetControlMode(settings_.global.controlMode == 1 ? 0 : 1, true); return true;
    case ID_PAGER_INFO: pagerInfoRequested.Emit(); return true;
    case ID_HELP_FILE: helpRequested.Emit(); return true;
    case ID_CLOSE_MENU: return true;
    case ID_TOOLBAR_PREV:
    case ID_TOOLBAR_NEXT:
      // Same stepping as the tray arrows, without the pressed image.
      if (!ui_.Busy()) StepDesktop(id == ID_TOOLBAR_PREV ? -1 : +1);
      return true;
    case ID_TOOLBAR_SHOW:
    case ID_TOOLBAR_LAYOUT:
    case ID_TOOLBAR_ON_TOP:
    case ID_TOOLBAR_FIX:
    case ID_TOOLBAR_TEXT:
    case ID_TOOLBAR_TRANSPARENT:
    case ID_TOOLBAR_CAPTION:
      // Toolbar commands are consumed even when there is no toolbar, so they never fall through to
      // other handlers.
      if (toolBar_) toolBar_->OnToolBarCommand(id);
      return true;
    // False lets the caller offer the command to other handlers.
    default: return false;
  }
}
