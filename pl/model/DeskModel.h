// Desktop model: which window lives on which desktop. Owns the per-slot window, placement and
// pop-up lists (slots 0-8 desktops, 9 global, 10 start-up), the per-desktop runtime state, and
// keeps the QRW\PL\DesktopMap property and the registry recovery records in step with the lists.
// UI thread only. Faults are caught and logged; queries then answer "not on the desktop".
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "Signal.h"
#include "plWire.h"

struct SlotLists {
  std::vector<HWND> windows;                 // WindowList: bottom of the z-order first
  std::vector<WINDOWPLACEMENT> placements;   // PlacementList: same index as windows
  std::vector<HWND> popups;                  // PopupList: pop-ups waiting for the desktop
};

class CDeskModel {
 public:
  struct Environment {
    DWORD ownProcessId = 0;     // windows of this process are never managed
    int platform = 0;           // plhGetPlatform code
    bool multipleMonitors = true;
  };

  CDeskModel();
  void SetEnvironment(const Environment& env) { env_ = env; }
  int Platform() const { return env_.platform; }

  int Current() const { return current_; }
  void SetCurrent(int d) { current_ = d; }
  int Count() const { return count_; }
  void SetCount(int n) { count_ = n; }

  // An index outside 0-10 gives an empty scratch slot, never another slot's lists.
  SlotLists& Slot(int s);
  const SlotLists& Slot(int s) const;
  int GetWindowCount(int d) const { return int(Slot(d).windows.size()); }

  // Attention: pop-ups wait on desktop d. SetAttention stores the flag and tells the subscribers
  // of attentionChanged (the tray blinks the desktop's icon).
  bool Attention(int d) const { return ValidDesktop(d) && attention_[d]; }
  void SetAttention(int d, bool on) {
    if (!ValidDesktop(d)) return;
    attention_[d] = on;
    attentionChanged.Emit(d, on);
  }
  CSignal<int, bool> attentionChanged;
  // A pop-up that waits for desktop d to be entered (listed once).
  void AddWaitingPopup(int d, HWND popup);
  // Drops the waiting pop-ups of desktop d that are gone; the number still waiting.
  size_t PruneWaitingPopups(int d);
  HWND GetLastActiveWindow(int d) const { return ValidDesktop(d) ? lastActive_[d] : nullptr; }
  void SetLastActiveWindow(int d, HWND w) { if (ValidDesktop(d)) lastActive_[d] = w; }

  // Window desktop map (bit d: on desktop d, bit 9: global).
  DWORD GetDesktopMap(HWND w) const;
  bool IsWindowOnDesktop(HWND w, int d) const;
  void UpdateDesktopMap(HWND w, int d, bool remove);

  void AddWindowToDesktop(HWND w, int d, const WINDOWPLACEMENT* placement = nullptr);
  void RemoveWindowFromDesktop(HWND w, int d);
  // Drops the window's entry from slot d's lists and record, leaving its map and its owned windows
  // alone (for a window that has just become global). False when it was not listed there.
  bool DropListEntry(HWND w, int d);

  // Hands every window (with its placement) and waiting pop-up of desktop `from` to desktop `to`,
  // both hidden desktops (neither may be the current one), and empties `from` with its recovery
  // record; windows already on `to` keep their place there. The number of windows moved.
  size_t MergeDesktop(int from, int to);

  // A window Plurana hides and shows: top-level, not its own, not a system window, and on the
  // screen (`view`, or ViewPort() when null) or minimised.
  bool IsManagedWindow(HWND w, bool mustBeVisible, const RECT* view = nullptr) const;
  bool IsInViewPort(HWND w, const RECT* view = nullptr) const;
  // The screen (all monitors where the system has several). Asking the system takes long under
  // Wine: a caller that checks many windows asks once.
  RECT ViewPort() const;
  // Top-level windows, bottom of the z-order first; filtered: managed, visible and not global.
  void EnumerateDesktopWindows(std::vector<HWND>& list, bool filtered, bool clearFirst) const;
  static bool IsDescendantOf(HWND w, HWND ancestor);

  // Recovery records (Settings\Desktop<s+1>\Recovery): key path and value names of entry k.
  static std::string RecoveryKey(int slot);
  static void RecoveryEntryNames(size_t k, char* handleName /*32*/, char* className /*40*/);
  // The record names the slot's held windows first, then its listed ones.
  void WriteRecoveryRecord(int slot) const;
  // Drops the record of what the slot lists; its held windows stay recorded.
  void DeleteRecoveryRecord(int slot);

  // Windows that stay hidden on a slot because its password was refused at start-up: kept out of
  // its window list, but recorded for recovery with the map they had. When the desktop is entered
  // (with its password) ReleaseHeldWindows lists the live hidden ones on it, to be shown.
  void HoldWindow(int slot, HWND w, DWORD map);
  void ReleaseHeldWindows(int slot);
  // Gives held windows their map back after every window's properties were cleared.
  void RestoreHeldMarks();

  // Sets the slot's bit in the map of every live window listed on it (after the maps were cleared).
  void MarkListedWindows(int slot);
  static void RemoveWindowProperties(HWND w);
  static void ClearWindowProperties();

  static std::string ClassName(HWND w);
  static bool ValidDesktop(int d) { return d >= 0 && d < PL_MAX_DESKTOPS; }
  static bool ValidSlot(int s) { return s >= 0 && s < PL_DESKTOP_SLOTS; }

 private:
  void AppendRecoveryEntry(int slot, size_t index, HWND w) const;
  struct HeldWindow {
    HWND window;
    DWORD map;
  };

  Environment env_;
  int current_ = 0;
  int count_ = 5;
  SlotLists slots_[PL_DESKTOP_SLOTS];
  mutable SlotLists scratch_;
  std::vector<HeldWindow> held_[PL_DESKTOP_SLOTS];
  bool attention_[PL_MAX_DESKTOPS] = {};
  HWND lastActive_[PL_MAX_DESKTOPS] = {};
};
