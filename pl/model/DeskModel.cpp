/*
 * Keeps each slot's window, placement and pop-up lists and mirrors them in two places: a desktop
 * bit map stored as a property on each window, and a registry recovery record per slot that names
 * its windows by handle and class. Adding, removing and merging update the map, then the lists,
 * then the record, which keeps the three in step. Held windows stay outside the lists but lead the
 * recovery record, and this changes how additions are written. Window calls run inside PL_GUARD,
 * so a fault yields the guard's default value.
 */
#include "DeskModel.h"
#include <algorithm>
#include <cctype>
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"

namespace {

// Shell and system window classes that are never managed. They are matched exactly and with case,
// unlike the tooltip test in IsManagedWindow.
const char* const kSystemClasses[] = {
    "SysListView32", "Shell_TrayWnd", "tooltips_class32", "BubblePopup", "SysFader",
    "#32768", "SysShadow", "SHELLDLL_DefView", "DV2ControlHost", "WorkerW",
    "WorkerA", "VsTipWindow", "MSBLClass", "IMWindowClass"};

// Every property this code puts on windows; RemoveWindowProperties strips each of them.
const char* const kWindowProperties[] = {PL_PROP_RELOCATED, PL_PROP_ROLLED_UP, PL_PROP_ROLL_DOWN_HEIGHT,
                                         PL_PROP_SYSMENU,   PL_PROP_CREATED,   PL_PROP_DESKTOP_MAP};

// EnumWindows callback: appends each top-level window to the vector passed as lParam and never
// stops the enumeration early.
BOOL CALLBACK CollectWindow(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

}  // namespace

// Slots are 0-based but the key is 1-based: slot 0 gives Desktop1\Recovery under PL_REG_SETTINGS.
std::string CDeskModel::RecoveryKey(int slot) {
  char key[64];
  wsprintfA(key, PL_REG_SETTINGS "\\Desktop%d\\Recovery", slot + 1);
  return key;
}

// Zero-padded to two digits: index 3 gives Window03 and Window03Class, and index 100 gives
// Window100.
void CDeskModel::RecoveryEntryNames(size_t index, char* handleName, char* className) {
  wsprintfA(handleName, "Window%02d", int(index));
  wsprintfA(className, "Window%02dClass", int(index));
}

CDeskModel::CDeskModel() = default;

// An invalid index resets and returns the shared scratch lists, so writes through it reach no real
// slot and are wiped by the next invalid call.
SlotLists& CDeskModel::Slot(int s) {
  if (ValidSlot(s)) return slots_[s];
  scratch_ = SlotLists{};
  return scratch_;
}

const SlotLists& CDeskModel::Slot(int s) const {
  if (ValidSlot(s)) return slots_[s];
  scratch_ = SlotLists{};
  return scratch_;
}

std::string CDeskModel::ClassName(HWND w) {
  char name[256] = {};
  GetClassNameA(w, name, sizeof(name));
  return name;
}

DWORD CDeskModel::GetDesktopMap(HWND w) const {
  return PL_GUARD(DWORD(0), [&]() -> DWORD {
    DWORD map = DWORD(reinterpret_cast<UINT_PTR>(GetPropA(w, PL_PROP_DESKTOP_MAP)));
    // A visible window without the property counts as being on the current desktop: with current_
    // 2 the map is 4.
    if (map == 0 && IsWindowVisible(w)) map = 1u << current_;
    pldLog(5, "CPLMain::GetDesktopMap: Window 0x%08X map %lu", unsigned(UINT_PTR(w)), map);
    return map;
  });
}

bool CDeskModel::IsWindowOnDesktop(HWND w, int d) const {
  // The start-up slot is never reported, even when its bit is set.
  if (!ValidSlot(d) || d == PL_STARTUP_SLOT) return false;
  return (GetDesktopMap(w) >> d) & 1;
}

void CDeskModel::UpdateDesktopMap(HWND w, int d, bool remove) {
  if (!ValidSlot(d)) return;
  PL_GUARD_VOID([&] {
    DWORD map = GetDesktopMap(w);
    // Making a window global replaces its whole map: a map of 5 (desktops 0 and 2) becomes 1 << 9
    // = 512. A removal clears bit d only.
    if (remove)
      map &= ~(1u << d);
    else if (d == PL_GLOBAL_DESKTOP)
      map = 1u << PL_GLOBAL_DESKTOP;
    else
      map |= 1u << d;
    SetPropA(w, PL_PROP_DESKTOP_MAP, reinterpret_cast<HANDLE>(UINT_PTR(map)));
    pldLog(3, "CPLMain::UpdateDesktopMap: DesktopMap for window 0x%08X=%d", unsigned(UINT_PTR(w)), int(map));
  });
}

void CDeskModel::AddWindowToDesktop(HWND w, int d, const WINDOWPLACEMENT* placement) {
  if (!ValidSlot(d)) return;
  PL_GUARD_VOID([&] {
    UpdateDesktopMap(w, d, false);
    SlotLists& slot = slots_[d];
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    // A given placement wins over the window's present one, which lets MergeDesktop keep the
    // position saved on the old desktop.
    if (placement)
      wp = *placement;
    else
      GetWindowPlacement(w, &wp);
    slot.windows.push_back(w);
    slot.placements.push_back(wp);
    // Without held windows the record's indices match the list, so one entry is appended. Held
    // windows take the first entries, so in that case the whole record is rewritten.
    if (held_[d].empty())
      AppendRecoveryEntry(d, slot.windows.size() - 1, w);
    else
      WriteRecoveryRecord(d);
  });
}

void CDeskModel::AppendRecoveryEntry(int slot, size_t index, HWND w) const {
  CReg reg(RecoveryKey(slot).c_str());
  char handleName[32], className[40];
  RecoveryEntryNames(index, handleName, className);
  reg.WriteDword(handleName, DWORD(UINT_PTR(w)));
  reg.WriteString(className, ClassName(w));
  reg.WriteDword("Windows", DWORD(index + 1));
}

void CDeskModel::WriteRecoveryRecord(int slot) const {
  if (!ValidSlot(slot)) return;
  PL_GUARD_VOID([&] {
    // Held windows that no longer exist are left out, so the entry numbers stay contiguous: two
    // live held windows and three listed ones give Window00 to Window04 and Windows=5.
    std::vector<HWND> recorded;
    for (const HeldWindow& h : held_[slot])
      if (IsWindow(h.window)) recorded.push_back(h.window);
    const SlotLists& lists = slots_[slot];
    recorded.insert(recorded.end(), lists.windows.begin(), lists.windows.end());
    CReg reg(RecoveryKey(slot).c_str());
    for (size_t k = 0; k < recorded.size(); ++k) {
      char handleName[32], className[40];
      RecoveryEntryNames(k, handleName, className);
      reg.WriteDword(handleName, DWORD(UINT_PTR(recorded[k])));
      reg.WriteString(className, ClassName(recorded[k]));
    }
    reg.WriteDword("Windows", DWORD(recorded.size()));
  });
}

void CDeskModel::DeleteRecoveryRecord(int slot) {
  if (!ValidSlot(slot)) return;
  char key[64];
  wsprintfA(key, PL_REG_SETTINGS "\\Desktop%d", slot + 1);
  {
    CReg reg(key);
    reg.DeleteSubKeyTree("Recovery");
  }
  // The deleted tree also held the held windows' entries, so they are written back.
  if (!held_[slot].empty()) WriteRecoveryRecord(slot);
}

void CDeskModel::HoldWindow(int slot, HWND w, DWORD map) {
  if (ValidSlot(slot)) held_[slot].push_back({w, map});
}

void CDeskModel::ReleaseHeldWindows(int slot) {
  if (!ValidSlot(slot) || held_[slot].empty()) return;
  std::vector<HeldWindow> held;
  // Swapped out first so that held_ is empty while AddWindowToDesktop runs and it takes the append
  // path. The WriteRecoveryRecord call at the end then rewrites the record without held entries.
  held.swap(held_[slot]);
  for (const HeldWindow& h : held) {
    // Dead windows and windows that are already visible are dropped instead of listed.
    if (!IsWindow(h.window) || IsWindowVisible(h.window)) continue;
    pldLog(3, "CPLMain::ReleaseHeldWindows: Window %X returns to desktop %d", unsigned(UINT_PTR(h.window)), slot);
    AddWindowToDesktop(h.window, slot);
  }
  WriteRecoveryRecord(slot);
}

void CDeskModel::RestoreHeldMarks() {
  // Each live held window gets its saved map back; dead ones are skipped.
  for (const auto& slot : held_)
    for (const HeldWindow& h : slot)
      if (IsWindow(h.window)) SetPropA(h.window, PL_PROP_DESKTOP_MAP, reinterpret_cast<HANDLE>(UINT_PTR(h.map)));
}

bool CDeskModel::DropListEntry(HWND w, int d) {
  if (!ValidSlot(d)) return false;
  SlotLists& slot = slots_[d];
  auto it = std::find(slot.windows.begin(), slot.windows.end(), w);
  if (it == slot.windows.end()) return false;
  size_t index = size_t(it - slot.windows.begin());
  slot.windows.erase(it);
  // Placements share the window's index, so the same position is erased to keep the two lists
  // aligned.
  if (index < slot.placements.size()) slot.placements.erase(slot.placements.begin() + index);
  WriteRecoveryRecord(d);
  return true;
}

void CDeskModel::AddWaitingPopup(int d, HWND popup) {
  std::vector<HWND>& popups = Slot(d).popups;
  if (std::find(popups.begin(), popups.end(), popup) == popups.end()) popups.push_back(popup);
}

size_t CDeskModel::PruneWaitingPopups(int d) {
  std::vector<HWND>& popups = Slot(d).popups;
  popups.erase(std::remove_if(popups.begin(), popups.end(), [](HWND w) { return !IsWindow(w); }), popups.end());
  return popups.size();
}

void CDeskModel::RemoveWindowFromDesktop(HWND w, int d) {
  if (!ValidSlot(d)) return;
  PL_GUARD_VOID([&] {
    SlotLists& slot = slots_[d];
    // On the current desktop the window is hidden and unmarked and its list is left as it is. On
    // other desktops only a listed window has its bit cleared.
    if (d == current_) {
      ShowWindowAsync(w, SW_HIDE);
      UpdateDesktopMap(w, d, true);
    } else if (DropListEntry(w, d)) {
      UpdateDesktopMap(w, d, true);
    }
    // Owned and child windows listed on the desktop go with their owner.
    for (size_t i = 0; i < slot.windows.size();) {
      HWND candidate = slot.windows[i];
      HWND up = GetParent(candidate);
      if (!up) up = GetWindow(candidate, GW_OWNER);
      if (up == w && candidate != w) {
        RemoveWindowFromDesktop(candidate, d);
        // Restarts from the front because the recursive call can erase entries and shift the
        // indices.
        i = 0;
      } else {
        ++i;
      }
    }
  });
}

bool CDeskModel::IsManagedWindow(HWND w, bool mustBeVisible, const RECT* view) const {
  return PL_GUARD(false, [&]() -> bool {
    if (!w || !IsWindow(w)) return false;
    if (w == GetDesktopWindow()) return false;  // the screen itself; never enumerated, never hidden
    if (mustBeVisible && !IsWindowVisible(w)) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == env_.ownProcessId) return false;
    LONG style = GetWindowLongA(w, GWL_STYLE);
    if (style & WS_CHILD) return false;
    std::string cls = ClassName(w);
    if (cls == "Progman") {
      char title[64] = {};
      GetWindowTextA(w, title, sizeof(title));
      if (strcmp(title, "Program Manager") == 0) return false;
    }
    std::string lower = cls;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(tolower(c)); });
    // Rejects any class that contains "tooltip" in any letter case.
    if (lower.find("tooltip") != std::string::npos) return false;
    for (const char* system : kSystemClasses)
      if (cls == system) return false;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(w, &wp);
    const RECT& r = wp.rcNormalPosition;
    // A window whose normal rectangle is empty is kept only if it has no owner and has at least
    // one of the style bits in the mask.
    if (r.right - r.left == 0 || r.bottom - r.top == 0) {
      if (GetWindow(w, GW_OWNER) || !(style & 0x00CF0000)) return false;
    }
    // Minimised windows are accepted wherever they are; every other window must overlap the view
    // port.
    if (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE || IsIconic(w)) return true;
    return IsInViewPort(w, view);
  });
}

RECT CDeskModel::ViewPort() const {
  RECT view{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Otherwise only the primary screen, starting at the origin, is used. The virtual screen's left
  // and top can be negative.
  if (env_.multipleMonitors && (env_.platform == 2 || env_.platform >= 4)) {
    view.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    view.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    view.right = view.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    view.bottom = view.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  }
  return view;
}

bool CDeskModel::IsInViewPort(HWND w, const RECT* viewPort) const {
  return PL_GUARD(false, [&]() -> bool {
    RECT r;
    if (!GetWindowRect(w, &r)) {
      pldLog(1, "CPLMain::IsInViewPort: Failed to GetWindowRect(%X)", unsigned(UINT_PTR(w)));
      return false;
    }
    // The rectangle is shrunk by 4 pixels on each side, so a sliver at the edge does not count.
    // With the view's right edge at 1920, a left edge of 1916 passes and 1917 does not.
    InflateRect(&r, -4, -4);
    const RECT view = viewPort ? *viewPort : ViewPort();
    return !(r.right < view.left || r.left > view.right || r.bottom < view.top || r.top > view.bottom);
  });
}

void CDeskModel::EnumerateDesktopWindows(std::vector<HWND>& list, bool filtered, bool clearFirst) const {
  if (clearFirst) list.clear();
  PL_GUARD_VOID([&] {
    std::vector<HWND> all;
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> accepted;
    // ViewPort is asked once for the whole enumeration, not once per window.
    const RECT view = filtered ? ViewPort() : RECT{};
    for (HWND w : all)
      if (!filtered || (IsManagedWindow(w, true, &view) && !IsWindowOnDesktop(w, PL_GLOBAL_DESKTOP)))
        accepted.push_back(w);
    // EnumWindows starts at the top of the z-order; the list is bottom-most first.
    list.insert(list.begin(), accepted.rbegin(), accepted.rend());
  });
}

bool CDeskModel::IsDescendantOf(HWND w, HWND ancestor) {
  // Bounded: a broken owner chain must not loop forever.
  for (int steps = 0; w && steps < 256; ++steps) {
    // Parent before owner: a child climbs its parent chain, and a top-level window climbs its
    // owner chain.
    HWND up = GetParent(w);
    if (!up) up = GetWindow(w, GW_OWNER);
    if (!up) return false;
    if (up == ancestor) return true;
    w = up;
  }
  return false;
}

void CDeskModel::MarkListedWindows(int slot) {
  if (!ValidSlot(slot)) return;
  for (HWND w : slots_[slot].windows)
    if (IsWindow(w)) UpdateDesktopMap(w, slot, false);
}

void CDeskModel::RemoveWindowProperties(HWND w) {
  for (const char* name : kWindowProperties) RemovePropA(w, name);
}

void CDeskModel::ClearWindowProperties() {
  std::vector<HWND> all;
  EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND w : all) RemoveWindowProperties(w);
}

size_t CDeskModel::MergeDesktop(int from, int to) {
  if (!ValidDesktop(from) || !ValidDesktop(to) || from == to || from == current_ || to == current_) return 0;
  return PL_GUARD(size_t(0), [&]() -> size_t {
    // The lists are taken and cleared, and the old record deleted, before the loop, so `from`
    // lists and records no window while its windows are re-added to `to`.
    SlotLists taken = std::move(slots_[from]);
    slots_[from] = SlotLists();
    DeleteRecoveryRecord(from);
    size_t moved = 0;
    std::vector<HWND>& target = slots_[to].windows;
    for (size_t i = 0; i < taken.windows.size(); ++i) {
      HWND w = taken.windows[i];
      if (!IsWindow(w)) continue;
      UpdateDesktopMap(w, from, true);
      // A window already on `to` only has the `from` bit cleared and is not counted.
      if (std::find(target.begin(), target.end(), w) != target.end()) continue;  // a copy already there
      // The placement saved on `from` travels with the window when one exists at that index.
      AddWindowToDesktop(w, to, i < taken.placements.size() ? &taken.placements[i] : nullptr);
      ++moved;
    }
    for (HWND popup : taken.popups) AddWaitingPopup(to, popup);
    // The attention flag of `from` is cleared; the flag of `to` is left as it was, though the
    // pop-ups now wait there.
    if (attention_[from]) SetAttention(from, false);
    return moved;
  });
}
