// The window extension menu, shown inside the window's own process and thread (Ctrl+click on the
// caption, the system-menu entry, request 6). Not built yet: the entry point shows nothing and
// reports no command.
#include "plDebug.h"
#include "plhState.h"

int plhDoMenu(HWND) {
  pldLog(4, "Entered plhDoMenu");
  pldLog(4, "Leaving plhDoMenu");
  return 0;
}
