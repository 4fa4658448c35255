/*
 * Drives the shell's desktop list view through the hooks library: it finds the list view, asks the
 * user to turn off auto-arrange and snap-to-grid, and shows or reads a desktop's icon set. Each
 * request resets its event, posts the registered message to the list view with a request code and
 * an argument, and waits in WaitForShell. Data travels both ways through the shared memory block,
 * whose header count is first set to -1 so an unanswered request can be told apart.
 * LoadDesktopIcons lists the names on screen and then writes a position for each; SaveDesktopIcons
 * has the positions read back in WaitForIconCompletion. A request left running without wait stays
 * in pending_ until WaitForPending collects it, and Busy refuses new work meanwhile.
 */
#include "IconLayout.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include "IconBlock.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

namespace {

constexpr const char* kCaption = "Plurana - Icon Positions";
constexpr const char* kTimeoutQuestion =
    "Explorer failed to react to the icon positioning command\nwithin the timeout. (In the future, you may be able "
    "to avoid\nthis problem by adjusting the Explorer timeout parameter in\nthe Options dialog under Advanced.)\n\n"
    "Do you want to keep waiting for Explorer to respond?";
constexpr const char* kArrangementQuestion =
    "Plurana has detected that one or both of the following icon options is enabled:\n\n\tAuto Arrange\n\tAlign to "
    "Grid (Windows XP and later)\n\nPlurana is unable to position icons whilst either of these options is "
    "enabled.\nPlurana can disable both these options now.\n\nYou can avoid this message in the future by "
    "right-clicking the desktop and deselecting\nthe Align to Grid and Auto Arrange options from the \"Arrange Icons "
    "By\" menu.\n\nWould you like to disable Auto Arrange and Align to Grid?";
constexpr DWORD kSnapToGrid = 0x80000;  // LVS_EX_SNAPTOGRID
constexpr DWORD kPassMs = 400;          // one pass of a wait: 200 ms on the event and 200 ms more

bool HooksRunning() { return plhHooking() != FALSE; }

}  // namespace

CIconLayout::CIconLayout(CIconSets& sets, const DWORD& explorerTimeout, const bool& multipleMonitors, Ask ask)
    : sets_(sets), explorerTimeout_(explorerTimeout), multipleMonitors_(multipleMonitors), ask_(std::move(ask)) {}

void CIconLayout::SetCount(LONG count) {
  // Without a block nothing is written, and Count then reads -1, the same value that marks a
  // request the shell has not completed.
  if (env_.memoryBlock) reinterpret_cast<IconBlockHeader*>(env_.memoryBlock)->count = count;
}

LONG CIconLayout::Count() const {
  return env_.memoryBlock ? reinterpret_cast<const IconBlockHeader*>(env_.memoryBlock)->count : -1;
}

HWND CIconLayout::GetDesktopIconWindow() {
  // The cached handle is reused only while it is still a window; once it is not, the walk below
  // runs again.
  if (listView_ && IsWindow(listView_)) return listView_;
  if (listView_) {
    pldLog(3, "CPLMain::GetDesktopIconWindow: Cached icon window is invalid - retrying");
    listView_ = nullptr;
  }
  HWND desktop = FindWindowA("Progman", "Program Manager");
  if (!desktop) {
    pldLog(1, "CPLMain::GetDesktopIconWindow: Failed to obtain desktop window");
    return nullptr;
  }
  // The list view is the first child of the first child of the Program Manager window; any missing
  // link returns null and caches nothing.
  HWND view = GetWindow(desktop, GW_CHILD);
  if (!view) {
    pldLog(1, "CPLMain::GetDesktopIconWindow: Failed to obtain desktop view window (%X)", unsigned(UINT_PTR(desktop)));
    return nullptr;
  }
  HWND list = GetWindow(view, GW_CHILD);
  if (!list) {
    pldLog(1, "CPLMain::GetDesktopIconWindow: Failed to obtain desktop list view window (%X->%X)",
           unsigned(UINT_PTR(desktop)), unsigned(UINT_PTR(view)));
    return nullptr;
  }
  listView_ = list;
  return list;
}

bool CIconLayout::CheckIconArrangement() {
  pldLog(4, "CPLMain::CheckIconArrangement: Entered");
  HWND list = GetDesktopIconWindow();
  if (!list) {
    pldLog(1, "Leaving CPLMain::CheckIconArrangement=FALSE (Failed to get desktop icon window)");
    return false;
  }
  LONG style = GetWindowLongA(list, GWL_STYLE);
  DWORD_PTR extended = 0;
  // If the query fails or times out, extended stays 0 and only the window style decides.
  SendMessageTimeoutA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0, SMTO_ABORTIFHUNG, 2000, &extended);
  if ((style & LVS_AUTOARRANGE) || (extended & kSnapToGrid)) {
    pldLog(5, "CPLMain::CheckIconArrangement: Incompatible icon arrangement options detected");
    // Declining leaves both options on and fails the caller, since positions cannot be set while
    // they are active.
    if (ask_(kArrangementQuestion, kCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      pldLog(1, "CPLMain::CheckIconArrangement: Incompatible icon arrangement options, exitting");
      return false;
    }
    SetWindowLongA(list, GWL_STYLE, style & ~LVS_AUTOARRANGE);
    // Mask kSnapToGrid with value 0 clears that one extended style and leaves the others as they
    // are.
    SendMessageTimeoutA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, kSnapToGrid, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    pldLog(5, "CPLMain::CheckIconArrangement: Incompatible icon arrangement fixed (for this session only)");
  }
  pldLog(4, "Leaving CPLMain::CheckIconArrangement");
  return true;
}

bool CIconLayout::WaitForShell(HANDLE event, DWORD stepCountMs, const char* who) {
  // Example: a time-out of 5 s gives a limit of 5000; with stepCountMs 400 the inner loop makes 13
  // passes (400, 800 ... 5200), each waiting up to kPassMs. With a time-out of 0 the do-while
  // still makes one pass.
  const DWORD limit = explorerTimeout_ * 1000;
  for (;;) {
    DWORD counted = 0;
    do {
      if (WaitForSingleObject(event, kPassMs) == WAIT_OBJECT_0) return true;
      counted += stepCountMs;
    } while (counted < limit);
    pldLog(3, "%s: Timeout after %d secs", who, int(explorerTimeout_));
    // Each Yes starts a full new round of passes; only No or the event ends the loop.
    if (ask_(kTimeoutQuestion, kCaption, MB_YESNO | MB_ICONHAND) != IDYES) {
      pldLog(4, "Leaving %s: User chose not to retry", who);
      return false;
    }
    pldLog(3, "%s: User chose to retry", who);
  }
}

bool CIconLayout::Post(HWND list, WPARAM request, LPARAM argument, const char* who) {
  // The request code goes in wParam and its argument in lParam; PostMessage returns at once, so
  // completion is known only from the event.
  if (PostMessageA(list, env_.plMessage, request, argument)) return true;
  pldLog(1, "Leaving %s=FALSE (Failed to PostMessage %u to window %X, error %u)", who, env_.plMessage,
         unsigned(UINT_PTR(list)), unsigned(GetLastError()));
  return false;
}

bool CIconLayout::Busy(const char* who) const {
  if (pending_ == Pending::None) return false;
  // A question box of a running switch lets messages through while its icon work is under way:
  // the block and the events belong to that work until it is collected.
  pldLog(1, "Leaving %s=FALSE (Icon work of a switch is still under way)", who);
  return true;
}

HWND CIconLayout::ServedListView(const char* who) {
  HWND list = GetDesktopIconWindow();
  if (!list) {
    pldLog(1, "Leaving %s=FALSE (Failed to get desktop icon window)", who);
    return nullptr;
  }
  // Waiting the Explorer time-out (and asking the user) for a shell that cannot answer at all
  // would hold every switch; a short question first tells.
  if (env_.hooksAnswer && !env_.hooksAnswer(list)) {
    pldLog(1, "Leaving %s=FALSE (The hooks do not answer in the desktop's process)", who);
    return nullptr;
  }
  return list;
}

bool CIconLayout::GetDesktopIconNames(std::vector<std::string>& names) {
  if (Busy("CPLMain::GetDesktopIconNames")) return false;
  HWND list = ServedListView("CPLMain::GetDesktopIconNames");
  if (!list) return false;
  if (!env_.memoryBlock || !env_.getEvent) {
    pldLog(1, "Leaving CPLMain::GetDesktopIconNames=FALSE (No shared buffer or completion event)");
    return false;
  }
  // Setting the count to -1 and resetting the event before posting keeps a stale event or an old
  // count from being taken as this request's answer.
  SetCount(-1);
  ResetEvent(env_.getEvent);
  if (!Post(list, PL_REQ_LIST_ICONS, 0, "CPLMain::GetDesktopIconNames")) return false;
  if (!WaitForShell(env_.getEvent, 200, "CPLMain::GetDesktopIconNames")) return false;
  CIconBlockReader reader(env_.memoryBlock, env_.blockSize, IconEntryForm::Name);
  // A count still at -1 means the shell signalled without filling the block.
  if (reader.Count() == -1) {
    pldLog(1, "Leaving CPLMain::GetDesktopIconNames=FALSE (Failed to get icons");
    return false;
  }
  // The caller's vector is cleared only once the list is known to be good; after any earlier
  // failure it keeps its contents.
  names.clear();
  char name[PL_ICON_NAME_MAX];
  while (reader.Next(name, sizeof(name))) names.emplace_back(name);
  // Stopping early still returns true with the names read so far.
  if (!reader.Complete()) pldLog(1, "CPLMain::GetDesktopIconNames: Read NULL icon name from buffer");
  return true;
}

void CIconLayout::AdjustIconPosition(POINT& position) const {
  int width, height;
  // With multiple monitors on and env_.platform neither 1 nor 3, the bound is the virtual screen;
  // otherwise it is the primary work area.
  if (multipleMonitors_ && env_.platform != 1 && env_.platform != 3) {
    width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  } else {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    width = work.right - work.left;
    height = work.bottom - work.top;
  }
  ICONMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoA(SPI_GETICONMETRICS, sizeof(metrics), &metrics, 0);
  POINT adjusted = position;
  // Only coordinates past the bound are pulled in, by one icon spacing: width 1280, spacing 75 and
  // x 1500 give 1205. Negative values and values equal to the bound are left unchanged.
  if (adjusted.x > width) adjusted.x = width - metrics.iHorzSpacing;
  if (adjusted.y > height) adjusted.y = height - metrics.iVertSpacing;
  if (adjusted.x != position.x || adjusted.y != position.y)
    pldLog(3,
           "CPLMain::AdjustIconPosition: Adjusted position (%d, %d) to (%d, %d) (Visible area is %dx%d, Icon "
           "spacing is %dx%d)",
           int(position.x), int(position.y), int(adjusted.x), int(adjusted.y), width, height, metrics.iHorzSpacing,
           metrics.iVertSpacing);
  position = adjusted;
}

bool CIconLayout::LoadDesktopIcons(int d, bool wait) {
  pldLog(4, "Entered CPLMain::LoadDesktopIcons(%u, %u, %u)", unsigned(d), unsigned(wait), 0u);
  if (!HooksRunning()) {
    pldLog(1, "CPLMain::LoadDesktopIcons: Can't load; hooks not started");
    return false;
  }
  if (!CIconSets::ValidSlot(d) || Busy("CPLMain::LoadDesktopIcons")) return false;
  HWND list = nullptr;
  if (!CheckIconArrangement() || !(list = GetDesktopIconWindow())) {
    pldLog(1, "Leaving CPLMain::LoadDesktopIcons=FALSE (Failed to get desktop icon window)");
    return false;
  }
  std::vector<std::string> names;
  // Only icons the shell shows now get an entry; records for other names are not sent.
  if (!GetDesktopIconNames(names)) {
    pldLog(1, "CPLMain::LoadDesktopIcons: Failed to retrieve icons");
    return false;
  }
  CIconBlockWriter writer(env_.memoryBlock, env_.blockSize, IconEntryForm::Position);
  restoreShort_ = false;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    pldLog(5, "CPLMain::LoadDesktopIcons: Analysing icon %d (%s)", int(i), name.c_str());
    // at starts parked, so an icon known only from another desktop's set is sent out of sight.
    POINT at{PL_ICON_PARKED, PL_ICON_PARKED};
    if (sets_.GetIconPosition(d, name, at)) {
      pldLog(5, "CPLMain::LoadDesktopIcons: Icon is on target desktop");
    } else {
      pldLog(5, "CPLMain::LoadDesktopIcons: Icon not on desktop %d", d);
      if (sets_.GetIconPosition(PL_GLOBAL_DESKTOP, name, at)) {
        pldLog(5, "CPLMain::LoadDesktopIcons: Icon on global desktop");
      } else {
        pldLog(5, "CPLMain::LoadDesktopIcons: Icon not on global desktop");
        // Skip -1 searches every numbered desktop. An icon held by no set at all gets no entry and
        // stays where the shell has it.
        if (sets_.IsIconOnOtherDesktop(name, -1)) {
          pldLog(5, "CPLMain::LoadDesktopIcons: Icon has duplicates");
        } else {
          pldLog(5, "CPLMain::LoadDesktopIcons: Icon has no duplicates");
          pldLog(3, "CPLMain::LoadDesktopIcons: Ignoring item %s", name.c_str());
          continue;
        }
      }
    }
    // Parked coordinates are not clamped, so clamping cannot bring a hidden icon back into the
    // visible area.
    if (at.x != PL_ICON_PARKED && at.y != PL_ICON_PARKED) AdjustIconPosition(at);
    pldLog(5, "CPLMain::LoadDesktopIcons: Positioning item %s at (%d, %d)", name.c_str(), int(at.x), int(at.y));
    if (!writer.Append(name.c_str(), name.size(), at.x, at.y)) {
      pldLog(1, "CPLMain::LoadDesktopIcons: Not enough buffer space for icon %s", name.c_str());
      // The loop goes on with the remaining icons; the shortfall surfaces as false from
      // WaitForIconCompletion after the shell has applied what fitted.
      restoreShort_ = true;
    }
  }
  writer.Finish();
  pldLog(3, "CPLMain::LoadDesktopIcons: (Buffer contains %d item positions", int(writer.Count()));
  ResetEvent(env_.loadEvent);
  // The argument is d * 2 + 1 for a restore and d * 2 for a save: desktop 3 gives 7 here and 6 in
  // SaveDesktopIcons.
  if (!Post(list, PL_REQ_ICON_POSITIONS, LPARAM(d * 2 + 1), "CPLMain::LoadDesktopIcons")) return false;
  if (!wait) {
    // Without wait, pending_ and pendingDesktop_ keep the request so that WaitForPending can
    // collect it; Busy refuses other work until then.
    pending_ = Pending::Restore;
    pendingDesktop_ = d;
    pldLog(4, "Leaving CPLMain::LoadDesktopIcons=TRUE");
    return true;
  }
  if (!WaitForIconCompletion(true, d)) {
    pldLog(1, "CPLMain::LoadDesktopIcons: Failed to WaitForIconCompletion");
    return false;
  }
  pldLog(4, "Leaving CPLMain::LoadDesktopIcons=TRUE");
  return true;
}

bool CIconLayout::SaveDesktopIcons(int d, bool wait) {
  pldLog(4, "Entered CPLMain::SaveDesktopIcons(%u, %u, %u)", unsigned(d), unsigned(wait), 0u);
  if (!HooksRunning()) {
    pldLog(1, "CPLMain::SaveDesktopIcons: Can't save; hooks not started");
    return false;
  }
  if (Busy("CPLMain::SaveDesktopIcons")) return false;
  HWND list = ServedListView("CPLMain::SaveDesktopIcons");
  if (!list || !CIconSets::ValidSlot(d) || !env_.memoryBlock || !env_.saveEvent) {
    pldLog(1, "Leaving CPLMain::SaveDesktopIcons=FALSE (Failed to get desktop icon window)");
    return false;
  }
  // The slot's stored positions are deleted before the shell is asked; WaitForIconCompletion
  // writes them back from the set once the shell has answered.
  CIconSets::DeleteStoredPositions(d);
  pldLog(3, "CPLMain::SaveDesktopIcons: Requesting icon positions save");
  SetCount(-1);
  ResetEvent(env_.saveEvent);
  if (!Post(list, PL_REQ_ICON_POSITIONS, LPARAM(d * 2), "CPLMain::SaveDesktopIcons")) return false;
  if (wait) return WaitForIconCompletion(false, d);
  pending_ = Pending::Save;
  pendingDesktop_ = d;
  pldLog(4, "Leaving CPLMain::SaveDesktopIcons=TRUE");
  return true;
}

bool CIconLayout::WaitForPending() {
  Pending pending = pending_;
  // pending_ is cleared before waiting, so Busy allows new requests even when this wait fails.
  pending_ = Pending::None;
  if (pending == Pending::None) return true;
  return WaitForIconCompletion(pending == Pending::Restore, pendingDesktop_);
}

bool CIconLayout::WaitForIconCompletion(bool restore, int d) {
  pldLog(4, "Entered CPLMain::WaitForIconCompletion(%d, %d, %d)", int(restore), d, int(explorerTimeout_));
  // Clearing here as well means a direct call also releases a request that was left running.
  pending_ = Pending::None;
  HANDLE event = restore ? env_.loadEvent : env_.saveEvent;
  if (!event || !env_.memoryBlock || !CIconSets::ValidSlot(d)) return false;
  if (!WaitForShell(event, 400, "CPLMain::WaitForIconCompletion")) return false;
  // The shell leaves -1 in the header count when it could not do the work.
  if (Count() == -1) {
    pldLog(1, "CPLMain::WaitForIconCompletion: Wait complete, but operation failed");
    return false;
  }
  if (restore) {
    if (restoreShort_) {
      pldLog(1, "Leaving CPLMain::WaitForIconCompletion=FALSE (Not every icon fitted the shared buffer)");
      return false;
    }
    pldLog(4, "Leaving CPLMain::WaitForIconCompletion");
    return true;
  }
  CIconBlockReader reader(env_.memoryBlock, env_.blockSize, IconEntryForm::Position);
  pldLog(5, "CPLMain::WaitForIconCompletion: Buffer contains %d bytes",
         int(reinterpret_cast<const IconBlockHeader*>(env_.memoryBlock)->used));
  pldLog(5, "CPLMain::WaitForIconCompletion: Buffer contains %d icons", int(reader.Count()));
  std::vector<IconRecord> screen;
  char name[PL_ICON_NAME_MAX];
  LONG x = 0, y = 0;
  while (reader.Next(name, sizeof(name), &x, &y)) {
    pldLog(5, "CPLMain::WaitForIconCompletion: Read icon %s with position %d, %d from buffer", name, int(x), int(y));
    screen.push_back({name, x, y});
  }
  if (reader.Complete()) {
    // Icons parked out of sight are never read from the screen: their records stay, so that an
    // icon removed from this desktop stays removed even where another set would show it.
    std::vector<IconRecord>& set = sets_.Set(d);
    for (const IconRecord& r : set) {
      // A record counts as parked when x is at or past PL_ICON_PARKED; y is not checked.
      bool parked = r.x >= PL_ICON_PARKED;
      bool onScreen = std::any_of(screen.begin(), screen.end(), [&](const IconRecord& s) { return s.name == r.name; });
      if (parked && !onScreen) screen.push_back(r);
    }
    // The set becomes exactly what the screen showed, plus those parked records; unparked records
    // whose icons are no longer on the screen are dropped.
    set = std::move(screen);
  } else {
    // An incomplete read leaves the set as it was.
    pldLog(1, "CPLMain::WaitForIconCompletion: Read NULL icon name from buffer");
  }
  // The slot is saved in both branches because SaveDesktopIcons deleted its stored positions
  // before the request.
  sets_.SaveIconPositions(d);
  pldLog(4, "Leaving CPLMain::WaitForIconCompletion");
  return true;
}
