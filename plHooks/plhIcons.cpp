// Icon work inside the shell's process for requests 3 and 10: the desktop list view's names and
// positions travel through the memory block at the end of the shared section (IconBlock.h),
// completion through the three icon events. Runs on the list view's thread. The block is written
// by another process: every count, text and position read from it is checked before use, and a
// request posted to a window that is not a list view is refused (count -1) rather than answered
// with list-view messages the window does not understand.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include "IconBlock.h"
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhState.h"

namespace {

constexpr const char* kIconMarker = "_QRW_PL_IM_";
constexpr LONG kParked = 4096;     // x of icons moved out of sight
constexpr LONG kNotSavedX = 4000;  // icons at this x or beyond are not saved

IconBlockHeader& Header() { return *reinterpret_cast<IconBlockHeader*>(g_plh.m_MemoryBlock); }

bool IsListView(HWND w) {
  char cls[32] = {};
  return IsWindow(w) && GetClassNameA(w, cls, sizeof(cls)) && strcmp(cls, WC_LISTVIEWA) == 0;
}

int ItemCount(HWND list) {
  LRESULT n = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  return n > 0 ? int(n) : 0;
}

// The text of item i into a zeroed 1024-byte buffer; its length (0 when it has none).
size_t ItemText(HWND list, int i, char (&text)[PL_ICON_NAME_MAX]) {
  memset(text, 0, sizeof(text));
  LVITEMA item{};
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  LRESULT reported = SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
  if (reported <= 0) return 0;
  return strnlen(text, sizeof(text) - 1);  // the buffer decides, not the reported length
}

int FindItem(HWND list, const char* name) {
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = name;
  return int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
}

// Fills the block with one entry per item that has a text: its name, and in the position form its
// place (items at x = 4000 or beyond are not saved). Entries that do not fit are left out.
void ReadItems(HWND list, IconEntryForm form, const char* routine) {
  const bool positions = form == IconEntryForm::Position;
  CIconBlockWriter writer(g_plh.m_MemoryBlock, sizeof(g_plh.m_MemoryBlock), form);
  writer.Finish();
  const int n = ItemCount(list);
  pldLog(3, "%s: %d items", routine, n);
  for (int i = 0; i < n; ++i) {
    char text[PL_ICON_NAME_MAX];
    size_t length = ItemText(list, i, text);
    if (length == 0) {
      if (positions) pldLog(3, "%s: LVM_GETITEMTEXT for item %d failed", routine, i);
      continue;
    }
    POINT pt{};
    if (positions && !SendMessageA(list, LVM_GETITEMPOSITION, WPARAM(i), reinterpret_cast<LPARAM>(&pt))) {
      pldLog(3, "%s: ListView_GetItemPosition for item %d failed", routine, i);
      continue;
    }
    if (pt.x >= kNotSavedX) continue;
    if (!writer.Append(text, length, pt.x, pt.y)) {
      pldLog(1, "%s: Not enough buffer space for icon %d (%d bytes)", routine, i, int(length));
      continue;
    }
    writer.Finish();
    if (positions)
      pldLog(3, "%s: Found item %s with position %d, %d", routine, text, int(pt.x), int(pt.y));
    else
      pldLog(3, "%s: Found item %s", routine, text);
  }
  pldLog(3, "%s: Icons: %d", routine, int(writer.Count()));
}

BOOL GetListViewItems(HWND list) {
  pldLog(4, "Entered PLHOOKS::GetListViewItems(%X)", unsigned(UINT_PTR(list)));
  ReadItems(list, IconEntryForm::Name, "PLHOOKS::GetListViewItems");
  pldLog(4, "Leaving PLHOOKS::GetListViewItems");
  return TRUE;
}

BOOL SaveListViewItemPositions(HWND list, int desktop) {
  pldLog(4, "Entered PLHOOKS::SaveListViewItemPositions(%X, %u)", unsigned(UINT_PTR(list)), unsigned(desktop));
  ReadItems(list, IconEntryForm::Position, "PLHOOKS::SaveListViewItemPositions");
  pldLog(4, "Leaving PLHOOKS::SaveListViewItemPositions");
  return TRUE;
}

BOOL RestoreListViewItemPositions(HWND list, int desktop) {
  pldLog(4, "Entered PLHOOKS::RestoreListViewItemPositions(%X, %u)", unsigned(UINT_PTR(list)), unsigned(desktop));
  CIconBlockReader reader(g_plh.m_MemoryBlock, sizeof(g_plh.m_MemoryBlock), IconEntryForm::Position);
  pldLog(3, "PLHOOKS::RestoreListViewItemPositions: %d icons to position", int(reader.Count()));
  Header().count = 0;
  LONG placed = 0;
  char name[PL_ICON_NAME_MAX];
  LONG x = 0, y = 0;
  while (reader.Next(name, sizeof(name), &x, &y)) {
    pldLog(5, "PLHOOKS::RestoreListViewItemPositions: Positioning item %s", name);
    int index = FindItem(list, name);
    if (index < 0) {
      pldLog(5, "PLHOOKS::RestoreListViewItemPositions: Couldn't find item %s", name);
      continue;
    }
    SendMessageA(list, LVM_SETITEMPOSITION, WPARAM(index), LPARAM((DWORD(y) & 0xFFFF) << 16 | (DWORD(x) & 0xFFFF)));
    pldLog(5, "PLHOOKS::RestoreListViewItemPositions: Positioned icon %s at %d, %d", name, int(x), int(y));
    Header().count = ++placed;
  }
  if (!reader.Complete() && reader.Count() > 0) {
    // A count beyond the entries, or an entry cut short: what was placed stays, the rest is refused.
    pldLog(1, "PLHOOKS::RestoreListViewItemPositions: Invalid entry after %d of %d icons", int(placed),
           int(reader.Count()));
  }
  pldLog(4, "Leaving PLHOOKS::RestoreListViewItemPositions");
  return TRUE;
}

}  // namespace

BOOL plhCarryOutIconRequest(HWND listView, WPARAM request, LPARAM argument) {
  const bool list = request == PL_REQ_LIST_ICONS;
  const bool restore = !list && (argument & 1);
  const int desktop = int(argument) >> 1;
  const char* eventName = list ? PL_EVENT_ICON_GET_COMPLETION
                               : restore ? PL_EVENT_ICON_LOAD_COMPLETION : PL_EVENT_ICON_SAVE_COMPLETION;
  if (list) Header().count = -1;
  UniqueHandle done(OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName));
  if (!done) {
    Header().count = -1;
    pldLog(4, "Leaving plhMsgProcIntercept (Failed to open IconCompletionEvent, error=%d)", int(GetLastError()));
    return FALSE;
  }
  if (!IsListView(listView)) {
    pldLog(1, "plhMsgIntercept: Icon request %u for window %X, which is not a list view", unsigned(request),
           unsigned(UINT_PTR(listView)));
    Header().count = -1;
  } else if (list) {
    if (!PLD_GUARD(FALSE, [&] { return GetListViewItems(listView); }))
      pldLog(1, "plhMsgIntercept: GetListViewItems failed");
  } else if (restore) {
    if (!PLD_GUARD(FALSE, [&] { return RestoreListViewItemPositions(listView, desktop); }))
      pldLog(1, "plhMsgIntercept: RestoreListViewItemPositions failed");
  } else if (!PLD_GUARD(FALSE, [&] { return SaveListViewItemPositions(listView, desktop); })) {
    pldLog(1, "plhMsgIntercept: SaveListViewItemPositions failed");
  }
  pldLog(5, "plhMsgIntercept: Setting IconEvent");
  if (!SetEvent(done.get()))
    pldLog(1, "plhMsgIntercept: Failed to SetEvent(%X), error %u", unsigned(UINT_PTR(done.get())),
           unsigned(GetLastError()));
  return TRUE;
}

PLH_API HWND PLH_CALL plhGetDesktopIconWindow() {
  return PLD_GUARD(HWND(nullptr), []() -> HWND {
    HWND desktop = FindWindowA("Progman", "Program Manager");
    if (!IsWindow(desktop)) {
      pldLog(1, "PLHOOKS::plhGetDesktopIconWindow: Failed to retrieve desktop window");
      return nullptr;
    }
    HWND view = GetWindow(desktop, GW_CHILD);
    if (!IsWindow(view)) {
      pldLog(1, "PLHOOKS::plhGetDesktopIconWindow: Failed to retrieve desktop view window (%X)",
             unsigned(UINT_PTR(desktop)));
      return nullptr;
    }
    HWND list = GetWindow(view, GW_CHILD);
    if (!IsWindow(list)) {
      pldLog(1, "PLHOOKS::plhGetDesktopIconWindow: Failed to retrieve desktop list view window (%X->%X)",
             unsigned(UINT_PTR(desktop)), unsigned(UINT_PTR(view)));
      return nullptr;
    }
    return list;
  });
}

// The marker icon sits parked at x = 4096 while the shell keeps the positions it was given; a
// shell that rearranged its icons (or a new shell) has it elsewhere or not at all.
BOOL plhCheckShellMarker() {
  HWND list = plhGetDesktopIconWindow();
  if (!list) {
    pldLog(1, "PLHOOKS::CheckIconMarker: Failed to retrieve icon window");
    return FALSE;
  }
  int index = FindItem(list, kIconMarker);
  if (index < 0) {
    pldLog(1, "PLHOOKS::CheckIconMarker: Icon marker not found");
    return FALSE;
  }
  POINT pt{};
  if (!SendMessageA(list, LVM_GETITEMPOSITION, WPARAM(index), reinterpret_cast<LPARAM>(&pt))) {
    pldLog(1, "PLHOOKS::CheckIconMarker: Failed to get icon marker position");
    return FALSE;
  }
  if (pt.x == kParked) {
    pldLog(5, "PLHOOKS::CheckIconMarker: Icon marker OK");
    return TRUE;
  }
  pldLog(1, "PLHOOKS::CheckIconMarker: Icon marker incorrectly positioned");
  return FALSE;
}
