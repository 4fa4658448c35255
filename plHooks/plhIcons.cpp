// Icon work inside the shell's process for requests 3 and 10: the desktop list view's names and
// positions travel through the memory block at the end of the shared section, completion through
// the three icon events. Runs on the list view's thread. The list-view routines are not built yet:
// each reports failure (count -1) and the event is still set, so the main program never waits long.
#include "framework/Handles.h"
#include "plDebug.h"
#include "plWire.h"
#include "plhState.h"

namespace {

// Header of the memory block: payload bytes written and number of entries (-1: failed).
struct IconBlockHeader {
  DWORD used;
  LONG count;
};

IconBlockHeader& Header() { return *reinterpret_cast<IconBlockHeader*>(g_plh.m_MemoryBlock); }

BOOL GetListViewItems(HWND) {
  Header().count = -1;
  return FALSE;
}

BOOL SaveListViewItemPositions(HWND, int) {
  Header().count = -1;
  return FALSE;
}

BOOL RestoreListViewItemPositions(HWND, int) {
  Header().count = -1;
  return FALSE;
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
  if (list) {
    if (!GetListViewItems(listView)) pldLog(1, "plhMsgIntercept: GetListViewItems failed");
  } else if (restore) {
    if (!RestoreListViewItemPositions(listView, desktop))
      pldLog(1, "plhMsgIntercept: RestoreListViewItemPositions failed");
  } else if (!SaveListViewItemPositions(listView, desktop)) {
    pldLog(1, "plhMsgIntercept: SaveListViewItemPositions failed");
  }
  pldLog(5, "plhMsgIntercept: Setting IconEvent");
  if (!SetEvent(done.get()))
    pldLog(1, "plhMsgIntercept: Failed to SetEvent(%X), error %u", unsigned(UINT_PTR(done.get())),
           unsigned(GetLastError()));
  return TRUE;
}

BOOL plhCheckShellMarker() {
  // The desktop icon marker comes with the icon work; until then it is never reported missing.
  return TRUE;
}
