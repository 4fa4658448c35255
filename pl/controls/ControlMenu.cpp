/*
 * Fills the control menu for one click on a tray icon or toolbar button, and works out which
 * desktop the click refers to. BuildControlMenu edits the resource pop-up in place, by position.
 * It removes or fills the Switch to sub-menu and inserts the tray and toolbar items. Then, for the
 * desktop that ControlMenuDesktop picks, it adds Switch to Desktop n and Configure Desktop n at
 * the top. Each positional insert shifts the items after it, so the order of the steps decides the
 * final layout.
 */
#include "ControlMenu.h"
#include <string>
#include "plWire.h"
#include "../resources/resource.h"

namespace {

// Position of the Switch to sub-menu in the resource pop-up before anything is inserted.
constexpr int kSwitchToPosition = 3;

void Insert(HMENU menu, int position, UINT id, const std::string& text, UINT state = 0) {
  InsertMenuA(menu, UINT(position), MF_BYPOSITION | MF_STRING | state, id, text.c_str());
}

void InsertSeparator(HMENU menu, int position) {
  InsertMenuA(menu, UINT(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

UINT Checked(bool on) { return on ? MF_CHECKED : MF_UNCHECKED; }

// Tray icon identifiers are the numbers of the icons they show.
constexpr UINT kTrayDefault = IDR_MAINFRAME, kTrayDesktopFirst = IDI_DESKTOP_FIRST,
               kTrayDesktopLast = IDI_DESKTOP_FIRST + PL_MAX_DESKTOPS - 1, kTrayPrev = IDI_PREV_DESKTOP,
               kTrayNext = IDI_NEXT_DESKTOP;

// The previous and next arrows of the tray or the toolbar; a click on one refers to a neighbouring
// desktop.
bool IsArrow(UINT id) {
  return id == kTrayPrev || id == kTrayNext || id == ID_TOOLBAR_PREV || id == ID_TOOLBAR_NEXT;
}

}  // namespace

// Example with current 0 and count 4: the previous arrow gives WrapDesktop(-1, 4) = 3 and the next
// arrow gives 1. A desktop button id gives its own index, except the first tray desktop icon in
// compact mode, which gives the current desktop.
int ControlMenuDesktop(const ControlMenuRequest& r, const GlobalSettings& g) {
  bool compact = g.controlMode == 0;
  int d = -1;
  if (r.clicked >= kTrayDesktopFirst && r.clicked <= kTrayDesktopLast)
    d = (r.clicked == kTrayDesktopFirst && compact) ? r.current : int(r.clicked - kTrayDesktopFirst);
  else if (r.clicked >= ID_DESKTOP_FIRST && r.clicked <= ID_DESKTOP_LAST)
    d = int(r.clicked - ID_DESKTOP_FIRST);
  else if (r.clicked == kTrayPrev || r.clicked == ID_TOOLBAR_PREV)
    d = WrapDesktop(r.current - 1, r.count);
  else if (r.clicked == kTrayNext || r.clicked == ID_TOOLBAR_NEXT)
    d = WrapDesktop(r.current + 1, r.count);
  else if (r.clicked == 0 ||
           ((r.clicked == ID_ARRANGE || r.clicked == kTrayDefault) && (compact || (r.fromTray && !g.showTrayControls))))
    d = r.current;
  // A desktop that is not in use (the pager or a stale button may name one) refers to none.
  return d >= 0 && d < r.count ? d : -1;
}

void BuildControlMenu(HMENU menu, const ControlMenuRequest& r, const Settings& settings, const CDesktopIcons& texts) {
  const GlobalSettings& g = settings.global;
  bool extended = g.controlMode == 1;
  bool hasSwitchList = true;
  int insertAt = 1;

  // Outside the tray, or with extended tray controls, the sub-menu is removed and the direct
  // desktop items go at position 0 instead of 1.
  if (!r.fromTray || (g.showTrayControls && extended)) {
    DeleteMenu(menu, kSwitchToPosition, MF_BYPOSITION);
    hasSwitchList = false;
    insertAt = 0;
  } else if (HMENU list = GetSubMenu(menu, kSwitchToPosition)) {
    DeleteMenu(list, 0, MF_BYPOSITION);
    // Each entry reads "&n. title", followed by the hotkey after a tab; the entry of the current
    // desktop is greyed.
    for (int i = 0; i < r.count && i < PL_MAX_DESKTOPS; ++i) {
      char item[300];
      wsprintfA(item, "&%d. %s", i + 1, settings.desktops[i].title.c_str());
      Insert(list, i, ID_DESKTOP_FIRST + UINT(i), item + texts.HotKeySuffix(i));
    }
    EnableMenuItem(list, ID_DESKTOP_FIRST + UINT(r.current), MF_BYCOMMAND | MF_GRAYED);
  }

  if (g.enableHotKeys && g.arrangeHotKey.IsSet())
    ModifyMenuA(menu, 0, MF_BYPOSITION | MF_STRING, ID_ARRANGE, texts.GetArrangeLabel(LabelForm::Menu).c_str());

  // Positional inserts count the items present at that moment. The toolbar items below all go in
  // at 3, so they end up in the reverse of their call order, with Hide Toolbar first and Always On
  // Top last.
  if (r.fromTray)
    Insert(menu, 3, ID_TRAY_CONTROLS, g.showTrayControls ? "&Hide Tray Controls" : "&Show Tray Controls");

  if (r.toolBarVisible && !r.fromTray) {
    Insert(menu, 3, ID_TOOLBAR_ON_TOP, "Always On Top", Checked(g.toolBarOnTop));
    Insert(menu, 3, ID_TOOLBAR_FIX, "&Fix Layout/Position", Checked(g.toolBarFixed));
    Insert(menu, 3, ID_TOOLBAR_LAYOUT, r.toolBarVertical ? "Layout Toolbar &Horizontally" : "Layout Toolbar &Vertically");
    if (r.platform >= 4) Insert(menu, 3, ID_TOOLBAR_TRANSPARENT, "Transpa&rent", Checked(g.toolBarTransparent));
    Insert(menu, 3, ID_TOOLBAR_CAPTION, "Show Title&bar", Checked(g.enableToolBarCaption));
    Insert(menu, 3, ID_TOOLBAR_TEXT, "Sh&ow Text", Checked(g.enableToolBarText));
    Insert(menu, 3, ID_TOOLBAR_SHOW, "Hide &Toolbar");
  }

  if (!r.toolBarVisible) Insert(menu, 1, ID_TOOLBAR_SHOW, "Show &Toolbar");
  else if (r.fromTray) Insert(menu, 1, ID_TOOLBAR_SHOW, "Hide &Toolbar");

  Insert(menu, 1, ID_PAGER_INFO, "Show/Hide &Pager Control");

  if (!r.fromTray || g.showTrayControls)
    Insert(menu, 4, ID_CONTROL_MODE, extended ? "&Compact Controls" : "&Extended Controls");

  if (hasSwitchList && (extended || IsArrow(r.clicked))) {
    DeleteMenu(menu, 0, MF_BYPOSITION);
    hasSwitchList = false;
    insertAt = 0;
  }

  int d = ControlMenuDesktop(r, g);
  bool switchItem = false;
  // Switch to Desktop n is offered only for another desktop; Configure Desktop n, with a separator
  // after it, is offered for any valid desktop.
  if (d >= 0 && d != r.current) {
    char item[64];
    wsprintfA(item, "&Switch to Desktop %d", d + 1);
    Insert(menu, insertAt++, ID_DESKTOP_FIRST + UINT(d), item + texts.HotKeySuffix(d));
    switchItem = true;
  }
  if (d != -1) {
    char item[64];
    wsprintfA(item, "&Configure Desktop %d", d + 1);
    Insert(menu, insertAt, ID_DESKTOP_CONFIGURE_FIRST + UINT(d), item);
    InsertSeparator(menu, insertAt + 1);
  }
  // Position 0 becomes the default (bold) item only when a switch list or a Switch to Desktop item
  // was kept.
  if (hasSwitchList || switchItem) SetMenuDefaultItem(menu, 0, TRUE);
}
