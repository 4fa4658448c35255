/*
 * Registers the program's hotkeys on the main window and carries out a pressed one. Each table
 * index registers under identifier index + 1. asked_ remembers the key last tried per index, which
 * lets ReregisterHotKeys name only newly refused keys. OnHotKey maps an identifier to one of
 * several actions: a switch, an emitted arrange or roll request, a window-extension message
 * through the hooks, or a move or copy of the foreground window. A move or copy passes the
 * password check before CMoveCopy carries it out.
 */
#include "HotKeyManager.h"
#include "SehGuard.h"
#include "framework/Window.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

namespace {

// The foreground window when it exists, is visible and is not the program's own.
HWND ForeignForegroundWindow() {
  HWND w = GetForegroundWindow();
  // A window that plhIsPluranaWindow accepts is treated like a missing or hidden one; the callers
  // beep on nullptr.
  if (!w || !IsWindow(w) || !IsWindowVisible(w) || plhIsPluranaWindow(w)) return nullptr;
  return w;
}

}  // namespace

HWND CHotKeyManager::Owner() const { return main_.hwnd(); }

bool CHotKeyManager::Ask(int index, const PlHotKey& key) {
  asked_[index] = key;
  // asked_ is updated even when the registration fails, so a key held by another program still
  // counts as asked for.
  return RegisterHotKey(Owner(), index + 1, key.modifiers, key.keyCode) != FALSE;
}

void CHotKeyManager::Register(int index, bool enable) {
  const PlHotKey* key = settings_.HotKey(index);
  // An entry whose key code and modifiers are both zero is unregistered instead, as is every entry
  // when enable is false.
  if (enable && key && key->keyCode + key->modifiers != 0) {
    Ask(index, *key);
  } else {
    UnregisterHotKey(Owner(), index + 1);
    asked_[index] = PlHotKey();
  }
}

void CHotKeyManager::EnableHotKeys(bool enable) {
  PL_GUARD_VOID([&] {
    settings_.global.enableHotKeys = enable;
    int count = model_.Count();
    // Only the entries of desktops below the count have their switch, move and copy hotkeys
    // touched; entries of higher desktops keep their state.
    for (int d = 0; d < count && d < PL_MAX_DESKTOPS; ++d) {
      Register(d, enable);
      Register(PL_HOTKEY_INDEX_MOVE + d, enable);
      Register(PL_HOTKEY_INDEX_COPY + d, enable);
    }
    for (int index : {PL_HOTKEY_INDEX_ARRANGE, PL_HOTKEY_INDEX_PREVDESK, PL_HOTKEY_INDEX_NEXTDESK,
                      PL_HOTKEY_INDEX_ROLL, PL_HOTKEY_INDEX_WINDOWEXTENSION})
      Register(index, enable);
  });
}

void CHotKeyManager::SetHotKey(int index, WORD hotKeyControlValue) {
  PL_GUARD_VOID([&] {
    PlHotKey* stored = settings_.HotKey(index);
    if (!stored) return;
    PlHotKey key = HotKeyControlToPlHotKey(hotKeyControlValue);
    pldLog(1, "CPLMain::SetHotKey: %u, %u", key.keyCode, key.modifiers);
    // While hotkeys are off, the key is only stored; a later EnableHotKeys(true) or
    // ReregisterHotKeys registers it.
    if (!settings_.global.enableHotKeys) {
      *stored = key;
      return;
    }
    // A changed key is unregistered first so the identifier can take the new one; a cleared key
    // stays unregistered because Ask below is skipped; an unchanged key is not unregistered before
    // Ask.
    if (stored->IsSet() && *stored != key) {
      UnregisterHotKey(Owner(), index + 1);
      asked_[index] = PlHotKey();
    }
    *stored = key;
    if (key.IsSet()) Ask(index, key);
  });
}

std::string CHotKeyManager::ReregisterHotKeys() {
  std::string taken;
  PL_GUARD_VOID([&] {
    // before keeps what each identifier asked for last time, so add below names a refused key only
    // when it differs from that.
    PlHotKey before[PL_HOTKEY_INDEX_WINDOWEXTENSION + 1];
    for (int index = 0; index < PL_HOTKEY_INDEX_WINDOWEXTENSION + 1; ++index) {
      UnregisterHotKey(Owner(), index + 1);
      before[index] = asked_[index];
      asked_[index] = PlHotKey();
    }
    if (!settings_.global.enableHotKeys) return;
    auto add = [&](int index) {
      const PlHotKey* key = settings_.HotKey(index);
      if (!key || !key->IsSet() || Ask(index, *key)) return;
      pldLog(2, "CPLMain::ReregisterHotKeys: %s is held by another program", GetHotKeyName(*key).c_str());
      // For example, a desktop key refused last time and refused again now has before equal to it,
      // so it is logged but not named.
      if (before[index] != *key) taken += "    " + GetHotKeyName(*key) + "\n";
    };
    for (int d = 0; d < model_.Count() && d < PL_MAX_DESKTOPS; ++d) {
      add(d);
      add(PL_HOTKEY_INDEX_MOVE + d);
      add(PL_HOTKEY_INDEX_COPY + d);
    }
    for (int index : {PL_HOTKEY_INDEX_ARRANGE, PL_HOTKEY_INDEX_PREVDESK, PL_HOTKEY_INDEX_NEXTDESK,
                      PL_HOTKEY_INDEX_ROLL, PL_HOTKEY_INDEX_WINDOWEXTENSION})
      add(index);
  });
  return taken;
}

void CHotKeyManager::UnregisterSwitchHotKeys() {
  for (int id = PL_HOTKEY_DESKTOP1; id < PL_HOTKEY_DESKTOP1 + PL_MAX_DESKTOPS; ++id)
    UnregisterHotKey(Owner(), id);
}

// With count 4, from desktop 0 this gives 3 with wrap and -1 without; NextDesktop from 3 gives 0
// or -1 likewise. A count of 0 or less always gives -1.
int CHotKeyManager::PreviousDesktop(int current, int count, bool wrap) {
  if (count <= 0) return -1;
  if (current > 0) return current - 1;
  return wrap ? count - 1 : -1;
}

int CHotKeyManager::NextDesktop(int current, int count, bool wrap) {
  if (count <= 0) return -1;
  if (current + 1 < count) return current + 1;
  return wrap ? 0 : -1;
}

void CHotKeyManager::OnHotKey(int id) {
  PL_GUARD_VOID([&] {
    pldLog(4, "Entered CPLMain::OnHotKey(%d)", id);
    if (ui_.InMenu()) return;
    const int count = model_.Count(), current = model_.Current();
    const bool wrap = settings_.global.enableHotKeyWrapAround;
    // Desktop d registers as identifier d + 1, so id 3 means desktop 2. The current desktop's own
    // hotkey does nothing.
    if (id >= PL_HOTKEY_DESKTOP1 && id <= count && id < PL_HOTKEY_DESKTOP1 + PL_MAX_DESKTOPS) {
      if (id != current + 1) switcher_.SwitchToDesktop(id - 1, true);
      return;
    }
    switch (id) {
      case PL_HOTKEY_ARRANGE:
        arrangeRequested.Emit();
        return;
      case PL_HOTKEY_PREVDESK:
      case PL_HOTKEY_NEXTDESK: {
        // d is -1 at an end without wrap-around, and with one desktop and wrap it equals current;
        // neither case switches.
        int d = id == PL_HOTKEY_PREVDESK ? PreviousDesktop(current, count, wrap) : NextDesktop(current, count, wrap);
        if (d >= 0 && d != current) switcher_.SwitchToDesktop(d, true);
        return;
      }
      case PL_HOTKEY_ROLL:
        RollForeground();
        return;
      case PL_HOTKEY_WINDOWEXTENSION:
        WindowExtension();
        return;
    }
    MoveCopyForeground(id);
  });
}

void CHotKeyManager::RollForeground() {
  HWND w = ForeignForegroundWindow();
  if (!w) {
    MessageBeep(0);
    return;
  }
  // up is true unless the window's PL_PROP_ROLLED_UP property is 1, so a rolled-up window is asked
  // to roll down.
  rollRequested.Emit(w, UINT_PTR(GetPropA(w, PL_PROP_ROLLED_UP)) != 1);
}

bool CHotKeyManager::MoveCopyTarget(int id, int* target, bool* copy) {
  // Move identifiers start the range and copy identifiers begin at PL_HOTKEY_COPY_DESKTOP1; the
  // offset from the first identifier of each kind is the target desktop.
  if (id < PL_HOTKEY_MOVE_DESKTOP1 || id >= PL_HOTKEY_COPY_DESKTOP1 + PL_MAX_DESKTOPS) return false;
  *copy = id >= PL_HOTKEY_COPY_DESKTOP1;
  *target = *copy ? id - PL_HOTKEY_COPY_DESKTOP1 : id - PL_HOTKEY_MOVE_DESKTOP1;
  return true;
}

void CHotKeyManager::MoveCopyForeground(int id) {
  int target = 0;
  bool copy = false;
  if (!MoveCopyTarget(id, &target, &copy)) return;
  HWND w = GetForegroundWindow();
  // An unmanaged foreground window beeps; a target at or above the count is ignored silently.
  if (!model_.IsManagedWindow(w, true)) {
    MessageBeep(0);
    return;
  }
  if (target >= model_.Count()) return;
  MoveCopyWindow(w, target, !copy);
}

// Aimed at the current desktop, either hotkey makes a global window a window of this desktop again
// (as the move request does). A window that a switch has hidden since the hotkey was pressed leaves
// the desktop it was hidden on.
void CHotKeyManager::MoveCopyWindow(HWND w, int target, bool move) {
  if (ui_.Switching()) return;  // the engine holds hotkeys back until the switch is over
  if (!CDeskModel::ValidDesktop(target) || target >= model_.Count()) return;
  const bool makeLocal = target == model_.Current() && model_.IsWindowOnDesktop(w, PL_GLOBAL_DESKTOP);
  if (target == model_.Current() && !makeLocal) return;
  if (!passwords_.VerifyDesktopPassword(target)) return;
  const Transfer how = move || makeLocal ? Transfer::Move : Transfer::Copy;
  // A move takes its source desktop from CMoveCopy for w and target; a copy always starts from the
  // current desktop. Only on success does w become the target's last active window.
  const int source = how == Transfer::Move ? moveCopy_.MoveSource(w, target) : model_.Current();
  if (moveCopy_.MoveCopyWindowToDesktop(how, w, target, source)) model_.SetLastActiveWindow(target, w);
}

void CHotKeyManager::WindowExtension() {
  pldLog(1, "PL_HOTKEY_WINDOWEXTENSION received");
  HWND w = ForeignForegroundWindow();
  if (!w) {
    MessageBeep(0);
    return;
  }
  pldLog(1, "Sending PL_MSG_WINDOWEXTENSION message to Window %X", unsigned(UINT_PTR(w)));
  const IHooksChannel::Outcome outcome =
      hooks_.Ask(w, PL_MSG_WINDOWEXTENSION, IHooksChannel::AnswerLimit(settings_.global.windowTimeout));
  // Of the outcomes without an answer, only Unreachable beeps; the others are just logged.
  if (outcome == IHooksChannel::Outcome::Answered) return;
  pldLog(1, "OnHotKey: Failed to send PL_MSG_WINDOWEXTENSION message to Window %X (%s)", unsigned(UINT_PTR(w)),
         IHooksChannel::Describe(outcome));
  // Nothing opens in a window the hooks cannot reach: the user hears it.
  if (outcome == IHooksChannel::Outcome::Unreachable) MessageBeep(0);
}
