// The window extension menu: built and tracked inside the window's own process and thread (Ctrl+
// click on the caption, Ctrl+Shift+right-click, the system-menu entry, request 6), then the chosen
// command runs (plhMenuCommands.cpp). Only one menu per process is open at a time: a request or
// click that arrives while it is open (the menu's loop dispatches the thread's messages, and with
// them this hook) is refused instead of nesting a second modal loop. The menu handle lives outside
// the guarded bodies, so a fault while building or tracking still destroys it.
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhState.h"
#include <stdio.h>
#include <string.h>

namespace {

// Set to 1 by plhDoMenu before it builds the menu and back to 0 once the menu is destroyed, but
// before the chosen command runs. InterlockedExchange makes the test and the set one step, so a
// request that arrives from inside the menu's message loop sees 1 and backs off.
volatile LONG s_menuOpen = 0;

// Inserts items one after the other by position.
class MenuWriter {
 public:
  // The position starts at 0, so a writer made this way fills a menu from the top; After() makes a
  // writer that appends instead.
  explicit MenuWriter(HMENU menu) : menu_(menu) {}

  void Item(UINT id, const char* text, UINT flags = 0) {
    // The position advances even when InsertMenuA fails, so later items keep the order of the
    // calls.
    InsertMenuA(menu_, position_++, MF_BYPOSITION | MF_STRING | flags, id, text);
  }
  void Separator() { InsertMenuA(menu_, position_++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr); }
  // The name of a menu on top of it: the default item (bold), then a separator.
  void Header(const char* text) {
    Item(PLH_MENU_HEADER, text);
    // position_ - 1 is the item just inserted, and TRUE means by position.
    SetMenuDefaultItem(menu_, position_ - 1, TRUE);
    Separator();
  }
  // A submenu with its header; null when it cannot be created.
  HMENU Popup(const char* text, const char* header) {
    HMENU sub = CreatePopupMenu();
    if (!sub) return nullptr;
    // The submenu handle goes in as the item id with MF_POPUP, so destroying the top menu destroys
    // every submenu inserted this way.
    InsertMenuA(menu_, position_++, MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(sub), text);
    // A fresh writer at position 0 of the new submenu writes its header and separator, which
    // leaves it with two items.
    MenuWriter(sub).Header(header);
    return sub;
  }
  UINT Position() const { return position_; }
  void SetPosition(UINT position) { position_ = position; }

 private:
  HMENU menu_;
  UINT position_ = 0;
};

// Items of a submenu after its header.
MenuWriter After(HMENU sub) {
  MenuWriter w(sub);
  // Starting at the item count puts new items after the header and separator. For a new submenu
  // the count is 2.
  w.SetPosition(UINT(GetMenuItemCount(sub)));
  return w;
}

template <class... Args>
void Line(MenuWriter& w, UINT id, const char* format, Args... args) {
  // The buffer holds 324 bytes, and snprintf cuts longer text. The command-line line caps its
  // argument at 260 characters with %.*s, so its prefix still fits.
  char text[PLH_PATH_SIZE + 64];
  snprintf(text, sizeof(text), format, args...);
  w.Item(id, text);
}

struct StyleName {
  DWORD bits;
  const char* name;
};

// In the order shown; WS_CAPTION is listed when either of its bits is set, and the bits that
// WS_GROUP / WS_TABSTOP share with WS_MINIMIZEBOX / WS_MAXIMIZEBOX are listed under both names.
const StyleName kStyles[] = {
    {0x1, "  WS_ACTIVECAPTION"},   {WS_POPUP, "  WS_POPUP"},       {WS_CHILD, "  WS_CHILD"},
    {WS_MINIMIZE, "  WS_MINIMIZED"}, {WS_VISIBLE, "  WS_VISIBLE"},  {WS_DISABLED, "  WS_DISABLED"},
    {WS_CLIPSIBLINGS, "  WS_CLIPSIBLINGS"}, {WS_CLIPCHILDREN, "  WS_CLIPCHILDREN"},
    {WS_MAXIMIZE, "  WS_MAXIMIZE"}, {WS_CAPTION, "  WS_CAPTION"},  {WS_BORDER, "  WS_BORDER"},
    {WS_DLGFRAME, "  WS_DLGFRAME"}, {WS_VSCROLL, "  WS_VSCROLL"},  {WS_HSCROLL, "  WS_HSCROLL"},
    {WS_SYSMENU, "  WS_SYSMENU"},   {WS_THICKFRAME, "  WS_THICKFRAME"}, {WS_GROUP, "  WS_GROUP"},
    {WS_TABSTOP, "  WS_TABSTOP"},   {WS_MINIMIZEBOX, "  WS_MINIMIZEBOX"}, {WS_MAXIMIZEBOX, "  WS_MAXIMIZEBOX"},
};
const StyleName kExStyles[] = {
    {WS_EX_DLGMODALFRAME, "  WS_EX_DLGMODALFRAME"}, {WS_EX_NOPARENTNOTIFY, "  WS_EX_NOPARENTNOTIFY"},
    {WS_EX_TOPMOST, "  WS_EX_TOPMOST"},             {WS_EX_ACCEPTFILES, "  WS_EX_ACCEPTFILES"},
    {WS_EX_TRANSPARENT, "  WS_EX_TRANSPARENT"},     {WS_EX_MDICHILD, "  WS_EX_MDICHILD"},
    {WS_EX_TOOLWINDOW, "  WS_EX_TOOLWINDOW"},       {WS_EX_WINDOWEDGE, "  WS_EX_WINDOWEDGE"},
    {WS_EX_CLIENTEDGE, "  WS_EX_CLIENTEDGE"},       {WS_EX_CONTEXTHELP, "  WS_EX_CONTEXTHELP"},
    {WS_EX_RIGHT, "  WS_EX_RIGHT"},                 {WS_EX_RTLREADING, "  WS_EX_RTLREADING"},
    {WS_EX_LEFTSCROLLBAR, "  WS_EX_LEFTSCROLLBAR"}, {WS_EX_CONTROLPARENT, "  WS_EX_CONTROLPARENT"},
    {WS_EX_STATICEDGE, "  WS_EX_STATICEDGE"},       {WS_EX_APPWINDOW, "  WS_EX_APPWINDOW"},
};

// "Plurana (title)", a title of more than 15 characters cut to 15 and "...".
void HeaderText(HWND w, char (&text)[64]) {
  // GetWindowTextA copies at most 31 characters into this buffer. A title of 18 characters is cut
  // at 15 to "Untitled - Notep...", which makes a header of 28 characters, well inside 64.
  char title[32] = "";
  int length = GetWindowTextA(w, title, sizeof(title));
  if (length <= 0) {
    strcpy(text, "Plurana");
    return;
  }
  if (length > 15) strcpy(title + 15, "...");
  snprintf(text, sizeof(text), "Plurana (%s)", title);
}

// Priority entries 8-11 in the order of their ids.
const DWORD kPriorityClasses[] = {REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                  IDLE_PRIORITY_CLASS};

// The check goes on the class the calling process has now. A class outside these four, such as
// ABOVE_NORMAL_PRIORITY_CLASS, leaves no entry checked.
void AddPriority(MenuWriter& main) {
  HMENU sub = main.Popup("  Priority", "Process Priority");
  if (!sub) return;
  MenuWriter w = After(sub);
  const char* names[] = {"  &Real Time", "  &High", "  &Normal", "  &Low"};
  DWORD current = GetPriorityClass(GetCurrentProcess());
  for (int i = 0; i < 4; ++i)
    w.Item(PLH_MENU_PRIORITY_REALTIME + i, names[i], kPriorityClasses[i] == current ? MF_CHECKED : 0);
}

// Ids are handed out one by one from firstId in list order: Transparency gets 16 to 19 and
// Terminate gets 12 to 14.
void AddSimplePopup(MenuWriter& main, const char* text, const char* header, UINT firstId,
                    std::initializer_list<const char*> items) {
  HMENU sub = main.Popup(text, header);
  if (!sub) return;
  MenuWriter w = After(sub);
  UINT id = firstId;
  for (const char* item : items) w.Item(id++, item);
}

// The desktops of the Move and Copy submenus; grays the ones the window is on and counts them.
int AddDesktops(HMENU sub, UINT firstId, DWORD mask) {
  MenuWriter w = After(sub);
  const int count = g_plh.m_nNumberOfDesktops, current = g_plh.m_nCurrentDesktop;
  int on = 0;
  // The desktop count comes from shared memory and is capped by the slot count, so a bad count
  // cannot run past the title array.
  for (int i = 0; i < count && i < PLH_TITLE_SLOTS; ++i) {
    char title[PLH_TITLE_SIZE];
    // The title is copied and terminated locally because the main program may rewrite the slot
    // while this runs.
    memcpy(title, g_plh.m_szDesktopTitle[i], sizeof(title));  // written by the main program
    title[PLH_TITLE_SIZE - 1] = 0;
    // A desktop counts as one the window is on when its bit is set, or when it is the current
    // desktop and the window is not global. With mask 0x5 and current 1, desktops 0, 1 and 2 are
    // grayed and on is 3.
    const bool here = ((mask >> i) & 1) || (i == current && !(mask & PLH_GLOBAL_BIT));
    char text[PLH_TITLE_SIZE + 16];
    snprintf(text, sizeof(text), "  &%d. %s", i + 1, title);
    w.Item(firstId + UINT(i), text, here ? MF_GRAYED : 0);
    if (here) ++on;
  }
  return on;
}

void AddProperties(MenuWriter& main, HWND w) {
  HMENU properties = main.Popup("  &Properties", "Properties");
  if (!properties) return;
  MenuWriter p = After(properties);
  if (HMENU file = p.Popup("  &File", "File")) {
    char image[PLH_PATH_SIZE] = "";
    // This is the path of the module that registered the window's class, which is not always the
    // program file. The size - 1 leaves room for a terminator.
    auto module = reinterpret_cast<HMODULE>(UINT_PTR(GetClassLongA(w, GCL_HMODULE)));
    if (module) GetModuleFileNameA(module, image, sizeof(image) - 1);
    MenuWriter f = After(file);
    Line(f, PLH_MENU_HEADER, "  Image:\t%s", image);
  }
  if (HMENU process = p.Popup("  &Process", "Process")) {
    MenuWriter m = After(process);
    Line(m, PLH_MENU_HEADER, "  Process ID:\t%08X", unsigned(GetCurrentProcessId()));
    Line(m, PLH_MENU_HEADER, "  Thread ID:\t%08X", unsigned(GetCurrentThreadId()));
    // This line carries PLH_MENU_EXPLORE, so choosing it opens the program's folder, unlike the
    // other information lines.
    Line(m, PLH_MENU_EXPLORE, "  Command line:\t%.*s", PLH_PATH_SIZE, GetCommandLineA());
  }
  HMENU window = p.Popup("  &Window", "Window");
  if (!window) return;
  MenuWriter m = After(window);
  Line(m, PLH_MENU_HEADER, "  ID:\t%08X", unsigned(UINT_PTR(w)));
  Line(m, PLH_MENU_HEADER, "  Parent ID:\t%08X", unsigned(UINT_PTR(GetParent(w))));
  Line(m, PLH_MENU_HEADER, "  Owner ID:\t%08X", unsigned(UINT_PTR(GetWindow(w, GW_OWNER))));
  Line(m, PLH_MENU_HEADER, "  First Child ID:\t%08X", unsigned(UINT_PTR(GetWindow(w, GW_CHILD))));
  Line(m, PLH_MENU_HEADER, "  Next Window:\t%08X", unsigned(UINT_PTR(GetWindow(w, GW_HWNDNEXT))));
  char cls[256] = "";
  GetClassNameA(w, cls, sizeof(cls));
  Line(m, PLH_MENU_HEADER, "  Class:\t%s", cls);
  if (HMENU dimensions = m.Popup("  &Dimensions", "Dimensions")) {
    RECT r{};
    GetWindowRect(w, &r);
    MenuWriter d = After(dimensions);
    Line(d, PLH_MENU_HEADER, "  X:\t%ld", long(r.left));
    Line(d, PLH_MENU_HEADER, "  Y:\t%ld", long(r.top));
    Line(d, PLH_MENU_HEADER, "  Width:\t%ld", long(r.right - r.left));
    Line(d, PLH_MENU_HEADER, "  Height:\t%ld", long(r.bottom - r.top));
  }
  if (HMENU styles = m.Popup("  &Styles", "Styles")) {
    DWORD style = DWORD(GetWindowLongA(w, GWL_STYLE)), exStyle = DWORD(GetWindowLongA(w, GWL_EXSTYLE));
    MenuWriter s = After(styles);
    Line(s, PLH_MENU_HEADER, "  Style:\t0x%08x", unsigned(style));
    Line(s, PLH_MENU_HEADER, "  ExStyle:\t0x%08x", unsigned(exStyle));
    // Style names follow the two hex lines, and the extended names continue at the position that
    // comes back.
    int next = plhStyleToMenu(style, FALSE, styles, int(s.Position()));
    plhStyleToMenu(exStyle, TRUE, styles, next);
  }
}

HMENU BuildMenu(HWND window, HMENU main) {
  HWND target = plhGetFirstNonChildWindow(window);
  if (!target) target = window;
  MenuWriter m(main);
  char header[64];
  HeaderText(target, header);
  m.Header(header);
  m.Item(PLH_MENU_BOTTOM, "  Move To &Bottom");
  if (GetWindowLongA(target, GWL_EXSTYLE) & WS_EX_TOPMOST)
    m.Item(PLH_MENU_NOT_TOPMOST, "  Always On &Top", MF_CHECKED);
  else
    m.Item(PLH_MENU_TOPMOST, "  Always On &Top");
  // The position of Remove is kept so the item can be grayed once the desktop count is known.
  const UINT removePosition = m.Position();
  m.Item(PLH_MENU_REMOVE, "  &Remove from this Desktop");
  if (GetPropA(target, PL_PROP_ROLLED_UP))
    m.Item(PLH_MENU_ROLL_DOWN, "  Roll &Down");
  else
    m.Item(PLH_MENU_ROLL_UP, "  Roll &Up");
  m.Item(PLH_MENU_HIDE, "  &Hide");
  // Transparency is offered only for platform codes above NT4, that is Windows 2000 and XP.
  if (g_plh.m_nPlatform > PLH_PLATFORM_NT4)
    AddSimplePopup(m, "  Transparency", "Transparency", PLH_MENU_OPACITY_75, {" 75%", " 50%", " 25%", " 0%"});
  AddPriority(m);
  AddSimplePopup(m, "  Terminate", "Terminate", PLH_MENU_TERMINATE_PROCESS, {"  &Process", "  &Thread", "  &Window"});
  m.Separator();

  // The desktop map is stored as the property's value. When it is absent, the bit of the current
  // desktop is used; & 31 keeps the shift below 32.
  auto mask = DWORD(UINT_PTR(GetPropA(target, PL_PROP_DESKTOP_MAP)));
  if (!mask) mask = 1u << (g_plh.m_nCurrentDesktop & 31);
  int on = 0;
  if (HMENU move = m.Popup("  &Move to Desktop", "Move to...")) {
    on = AddDesktops(move, PLH_MENU_MOVE_FIRST, mask);
    MenuWriter tail = After(move);
    tail.Separator();
    tail.Item(PLH_MENU_GLOBAL, "  &Global", (mask & PLH_GLOBAL_BIT) ? MF_GRAYED : 0);
  }
  if (HMENU copy = m.Popup("  &Copy to Desktop", "Copy to...")) AddDesktops(copy, PLH_MENU_COPY_FIRST, mask);
  // Remove stays enabled only when the window is on two or more desktops. If the Move submenu
  // could not be made, on is still 0 and Remove is grayed.
  if (on < 2) EnableMenuItem(main, removePosition, MF_BYPOSITION | MF_GRAYED);
  m.Separator();
  AddProperties(m, window);
  return main;
}

}  // namespace

PLH_API int PLH_CALL plhStyleToMenu(DWORD bits, BOOL extended, HMENU menu, int position) {
  pldLog(4, "Entered plhStyleToMenu(%d, %d, %X, %d)", int(bits), int(extended), unsigned(UINT_PTR(menu)), position);
  // Every matching name is inserted with id 0, so choosing it does nothing. WS_CAPTION matches
  // when either of its bits is set. A fault returns the starting position.
  int next = PLD_GUARD(position, [&]() -> int {
    int at = position;
    const StyleName* table = extended ? kExStyles : kStyles;
    size_t count = extended ? sizeof(kExStyles) / sizeof(kExStyles[0]) : sizeof(kStyles) / sizeof(kStyles[0]);
    for (size_t i = 0; i < count; ++i)
      if (bits & table[i].bits) InsertMenuA(menu, UINT(at++), MF_BYPOSITION | MF_STRING, PLH_MENU_HEADER, table[i].name);
    return at;
  });
  pldLog(4, "Leaving plhStyleToMenu=%d", next);
  return next;
}

PLH_API HMENU PLH_CALL plhMakeMenu(HWND window) {
  pldLog(4, "Entered plhMakeMenu(%X)", unsigned(UINT_PTR(window)));
  // A null or dead handle gets no menu at all, not even an empty one.
  if (!window || !IsWindow(window)) {
    pldLog(4, "Leaving plhMakeMenu=NULL");
    return nullptr;
  }
  HMENU menu = CreatePopupMenu();
  // BuildMenu returns its menu, or the guard turns a fault into null. The half-built menu is then
  // destroyed here, so the caller only ever gets a complete menu or null.
  if (!menu || !PLD_GUARD(HMENU(nullptr), [&] { return BuildMenu(window, menu); })) {
    if (menu) DestroyMenu(menu);  // a fault left it half built
    pldLog(4, "Leaving plhMakeMenu=NULL");
    return nullptr;
  }
  pldLog(4, "Leaving plhMakeMenu=%X", unsigned(UINT_PTR(menu)));
  return menu;
}

int plhDoMenu(HWND window) {
  pldLog(4, "Entered plhDoMenu");
  // The exchange returns the old value. When a menu is open already, it leaves the flag at 1 and
  // returns 0 without building anything.
  if (InterlockedExchange(&s_menuOpen, 1)) {
    pldLog(4, "Leaving plhDoMenu (A menu is open already)");
    return 0;
  }
  int command = 0;
  if (HMENU menu = plhMakeMenu(window)) {
    command = PLD_GUARD(0, [&]() -> int {
      POINT at{};
      GetCursorPos(&at);
      // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND. The result is 0 when
      // the menu is cancelled, and the clicked window owns the menu while it is shown.
      return int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    });
    DestroyMenu(menu);
  }
  // The flag is cleared before the command runs, so a command that itself opens the menu is not
  // refused.
  InterlockedExchange(&s_menuOpen, 0);
  // Only ids above 0 run; header and information lines (id 0) and a cancelled menu do nothing.
  if (command > 0) plhRunMenuCommand(window, command);
  pldLog(4, "Leaving plhDoMenu");
  return command;
}
