/*
 * Runs the Options dialog as an option tree in which every row is paired with a Binding. A
 * Binding's show copies a value from baseline_ into the row, and its read copies the row back into
 * whatever Settings it is handed. OnInitDialog creates the tree, BuildTree adds the rows and their
 * bindings, and ShowAll runs every show. ApplyEdits first confirms any pending passwords, then
 * passes env_.apply an edit that runs every read; the settings it returns become baseline_ and the
 * tree is refilled from them. stored_, unlocked_ and asking_ hold the password state: the
 * confirmed values, the desktops already opened, and whether a password box is on screen.
 */
#include "OptionsDlg.h"
#include <stdlib.h>
#include "HotKeys.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "../resources/resource.h"

namespace {

// Both heights are taken from the client area below the tree, in OnInitDialog and again in
// LayoutControls, so the information pane and the buttons keep their place whatever the dialog's
// size.
constexpr int kButtonStrip = 42;  // pixels under the tree
constexpr int kInfoHeight = 52;
constexpr int kDivider = 300;
// Posted by a password item that lost the focus: wParam its row.
constexpr UINT kConfirmPassword = WM_APP + 1;
// The buttons LayoutControls moves on resize. All of them follow the bottom edge; only IDOK,
// IDCANCEL and ID_OPTIONS_APPLY also follow the right edge.
const int kButtons[] = {IDC_OPTIONS_RESET_WARNINGS, IDHELP, IDOK, IDCANCEL, ID_OPTIONS_APPLY};

// A combo index equals the debugLevel it stands for, because show selects debugLevel and read
// stores the chosen index. The order must stay 0 to 5.
const char* const kLogLevels[] = {"0 - None", "1 - Failures only", "2 - +Warnings", "3 - +Information",
                                  "4 - +Detailed tracing", "5 - +Verbose debug logging"};

// A desktop outside 0..PL_MAX_DESKTOPS-1 counts as having no password. Callers can therefore pass
// env_.currentDesktop or desktop_ unchecked and index desktops[d] only after this returns true.
bool HasPassword(const Settings& s, int d) {
  return d >= 0 && d < PL_MAX_DESKTOPS && !s.desktops[d].password.empty();
}

}  // namespace

CPLOptionsTreeDlg::CPLOptionsTreeDlg(const Settings& settings, bool atDesktop, int desktop, OptionsEnvironment env)
    : baseline_(settings), atDesktop_(atDesktop), desktop_(desktop), env_(std::move(env)) {
  // Passwords are already in stored form. An untouched password row then compares equal to stored_
  // in ConfirmPassword and is not asked for again.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) stored_[d] = baseline_.desktops[d].password;
}

// Returns the value given to EndDialog, which is IDOK when closed through O&K.
INT_PTR CPLOptionsTreeDlg::Run(HWND parent) { return DoModal(parent, IDD_OPTIONS); }

// ---- Filling ------------------------------------------------------------------------------------

void CPLOptionsTreeDlg::Check(int group, const char* label, const char* help, std::function<bool&(Settings&)> field) {
  // The field accessor works on any Settings. The same binding therefore shows from baseline_ and
  // reads into the owner's copy during apply.
  int row = tree_.AddItem(group, OptionKind::Check, label, help);
  bindings_.push_back({[=] { tree_.SetCheck(row, field(baseline_)); },
                       [=](Settings& s) { field(s) = tree_.GetCheck(row); }});
}

// Returns the row so a caller can configure it further, as BuildTree does with the log file
// filter.
int CPLOptionsTreeDlg::Text(int group, const char* label, const char* help,
                            std::function<std::string&(Settings&)> field, OptionKind kind) {
  int row = tree_.AddItem(group, kind, label, help);
  bindings_.push_back({[=] { tree_.SetText(row, field(baseline_)); },
                       [=](Settings& s) { field(s) = tree_.GetText(row); }});
  return row;
}

void CPLOptionsTreeDlg::Seconds(int group, const char* label, const char* help, std::function<DWORD&(Settings&)> field) {
  int row = tree_.AddItem(group, OptionKind::Text, label, help);
  // atoi stops at the first character that is not a digit, so "12s" stores 12 and "abc" stores 0.
  bindings_.push_back({[=] { tree_.SetText(row, std::to_string(field(baseline_))); },
                       [=](Settings& s) { field(s) = DWORD(atoi(tree_.GetText(row).c_str())); }});
}

void CPLOptionsTreeDlg::HotKey(int group, const char* label, const char* help, int index) {
  int row = tree_.AddItem(group, OptionKind::HotKey, label, help);
  bindings_.push_back({[=] {
                         // Settings::HotKey may return null for an index. The row then shows 0,
                         // and read leaves the settings alone.
                         const PlHotKey* key = baseline_.HotKey(index);
                         tree_.SetHotKey(row, key ? PlHotKeyToHotKeyControl(key->keyCode, key->modifiers) : 0);
                       },
                       [=](Settings& s) {
                         PlHotKey* key = s.HotKey(index);
                         // The comparison uses baseline_, the value the control was filled from,
                         // not s.
                         const PlHotKey* shown = baseline_.HotKey(index);
                         const WORD value = tree_.GetHotKey(row);
                         // The control cannot show the Windows key: an untouched control keeps it.
                         if (!key || (shown && value == PlHotKeyToHotKeyControl(shown->keyCode, shown->modifiers)))
                           return;
                         *key = HotKeyControlToPlHotKey(value);
                       }});
}

// Adds four text rows that share one accessor to a DesktopScripts. It is used for each desktop and
// for the global scripts.
void CPLOptionsTreeDlg::BuildScripts(int group, std::function<DesktopScripts&(Settings&)> scripts) {
  Text(group, "OnEntering Script",
       "Command or script to execute when Plurana begins switching to this Virtual Desktop.",
       [=](Settings& s) -> std::string& { return scripts(s).entering; });
  Text(group, "OnEnter Script", "Command or script to execute when Plurana has switched to this Virtual Desktop.",
       [=](Settings& s) -> std::string& { return scripts(s).enter; });
  Text(group, "OnExitting Script",
       "Command or script to execute when Plurana begins switching away from this Virtual Desktop.",
       [=](Settings& s) -> std::string& { return scripts(s).exitting; });
  Text(group, "OnExit Script", "Command or script to execute when Plurana has switched away from this Virtual Desktop.",
       [=](Settings& s) -> std::string& { return scripts(s).exit; });
}

void CPLOptionsTreeDlg::BuildDesktop(int parent, int d) {
  // The longest results are "Desktop %d" and "Virtual Desktop %d options" with a small number,
  // which fit 32 and 48 bytes.
  char label[32], help[48];
  wsprintfA(label, "Desktop %d", d + 1);
  wsprintfA(help, "Virtual Desktop %d options", d + 1);
  // The group is recorded per desktop so that ShowAll can hide it, MayOpenDesktop can map an
  // expanding group back to d, and SelectAtOpen can open it.
  int g = desktopGroup_[d] = tree_.AddGroup(parent, label, help);
  // d is captured by value, so each desktop's bindings keep addressing their own desktop after the
  // loop moves on.
  auto desk = [d](Settings& s) -> DesktopSettings& { return s.desktops[d]; };
  Text(g, "Name",
       "This virtual desktops name. This is the name that is shown in the Arrange dialog, on the toolbar and in "
       "tooltips.",
       [=](Settings& s) -> std::string& { return desk(s).title; });
  int icon = tree_.AddItem(g, OptionKind::Icon, "Icon", "This is the icon that is shown in the tray and Arrange Dialog.");
  bindings_.push_back({[=] {
                         tree_.SetText(icon, baseline_.desktops[d].iconFile);
                         tree_.SetIconIndex(icon, int(baseline_.desktops[d].iconNumber));
                       },
                       [=](Settings& s) {
                         // An empty file name keeps the file in force (the program's own icons by default).
                         const std::string file = tree_.GetText(icon);
                         if (!file.empty()) desk(s).iconFile = file;
                         desk(s).iconNumber = DWORD(tree_.GetIconIndex(icon));
                       }});
  // passwordRow_ lets ConfirmPassword map a row back to its desktop.
  int password = passwordRow_[d] = tree_.AddItem(
      g, OptionKind::Password, "Password",
      "Optional password required to enter and possibly exit this desktop. Leave blank for no password.");
  // The row shows the stored form, and read takes stored_ rather than the row's text. Only a
  // password confirmed in ConfirmPassword, or cleared there, reaches the settings.
  bindings_.push_back({[=] { tree_.SetText(password, stored_[d]); },
                       [=](Settings& s) { desk(s).password = stored_[d]; }});
  Check(g, "Require password on exit", "The password must be entered to exit this desktop.",
        [=](Settings& s) -> bool& { return desk(s).passwordOnLeave; });
  int taskbar = tree_.AddItem(g, OptionKind::Check, "Show Taskbar", "Show or Hide the Windows Taskbar on this Virtual Desktop.");
  int desktop = tree_.AddItem(g, OptionKind::Check, "Show Desktop", "Show ir Hide the Windows Desktop on this Virtual Desktop.");
  bindings_.push_back({[=] {
                         // Bit 2 is the taskbar and bit 1 is the desktop.
                         tree_.SetCheck(taskbar, (baseline_.desktops[d].style & 2) != 0);
                         tree_.SetCheck(desktop, (baseline_.desktops[d].style & 1) != 0);
                       },
                       [=](Settings& s) {
                         // Bits other than these two are kept: confirming the dialog unchanged
                         // must not rewrite every desktop's style.
                         DWORD& style = desk(s).style;
                         // For example, style 0x7 with taskbar unchecked and desktop checked
                         // becomes (0x7 & ~3) | 0 | 1 = 0x5.
                         style = (style & ~DWORD(3)) | (tree_.GetCheck(taskbar) ? 2 : 0) | (tree_.GetCheck(desktop) ? 1 : 0);
                       }});
  // Switch keys use index d, move keys PL_HOTKEY_INDEX_MOVE + d, and copy keys
  // PL_HOTKEY_INDEX_COPY + d.
  HotKey(g, "Switch Hotkey", "The hotkey sequence used to switch to this Virtual Desktop.", d);
  HotKey(g, "Move Hotkey", "The hotkey sequence used to move the currently active application to this Virtual Desktop.",
         PL_HOTKEY_INDEX_MOVE + d);
  HotKey(g, "Copy Hotkey", "The hotkey sequence used to copy the currently active application to this Virtual Desktop.",
         PL_HOTKEY_INDEX_COPY + d);
  BuildScripts(g, [=](Settings& s) -> DesktopScripts& { return desk(s).scripts; });
}

// Rows appear in the order they are added here, and the bindings run in that same order. The group
// rows are saved for SelectAtOpen.
void CPLOptionsTreeDlg::BuildTree() {
  auto global = [](Settings& s) -> GlobalSettings& { return s.global; };
  int g = generalGroup_ = tree_.AddGroup(-1, "General", "General options");
  Check(g, "Show Plurana QuickConfig at startup",
        "QuickConfig allows you to quickly set the number of desktops and access Plurana Options.",
        [=](Settings& s) -> bool& { return global(s).enableQuickConfig; });
  Check(g, "Enable Window Menu Extension",
        "When this option is enabled, a Plurana menu is added to the title bar menu of each Window (right-click a "
        "windows titlebar to view the menu).",
        [=](Settings& s) -> bool& { return global(s).enableWindowExtension; });
  int progress = tree_.AddItem(g, OptionKind::Choice, "Show Switch Desktop Progress", "When to show the progress dialog.");
  tree_.SetChoices(progress, {"Always", "Only when an error occurs"});
  // Choice 0 ("Always") maps to true and choice 1 to false.
  bindings_.push_back({[=] { tree_.SetChoice(progress, baseline_.global.enableSwitchProgBar ? 0 : 1); },
                       [=](Settings& s) { s.global.enableSwitchProgBar = tree_.GetChoice(progress) == 0; }});
  Check(g, "Include Multiple Monitors",
        "When enabled, any windows on monitors other than the primary monitor will be included in the Virtual "
        "Desktop.",
        [=](Settings& s) -> bool& { return global(s).enableMultipleMonitors; });
  Check(g, "Show AutoStartup Monitor", "Show the AutoStartup Monitor window during AutoStartup.",
        [=](Settings& s) -> bool& { return global(s).enableAutoStartupMonitor; });

  g = desktopsGroup_ = tree_.AddGroup(-1, "Virtual Desktops", "Virtual Desktop options");
  Check(g, "Each Desktop has it's own set of icons",
        "Maintain a separate set of icons for each Virtual Desktop. Use the Desktop context menu or Arrange Dialog "
        "to move or copy icons.",
        [=](Settings& s) -> bool& { return global(s).enableDesktopIcons; });
  Check(g, "Each Desktop has it's own wallpaper",
        "Maintain separate wallpapers for each Virtual Desktop. Use the standard Windows Display Properties dialog "
        "to change the wallpaper.",
        [=](Settings& s) -> bool& { return global(s).enableWallpaper; });
  Check(g, "Each Desktop has it's own resolution and colour depth",
        "Keep a separate screen resolution and colour depth for each Virtual Desktop; the mode in use when a "
        "desktop is left is restored when it is entered again.",
        [=](Settings& s) -> bool& { return global(s).enableScreenSettings; });
  int count = tree_.AddItem(g, OptionKind::Number, "Number of Virtual Desktops", "Defines how many Virtual Desktops are created.");
  tree_.SetRange(count, 2, PL_MAX_DESKTOPS);
  bindings_.push_back({[=] { tree_.SetText(count, std::to_string(baseline_.global.deskCount)); },
                       [=](Settings& s) {
                         int n = atoi(tree_.GetText(count).c_str());
                         // Text outside 2..PL_MAX_DESKTOPS, or text that is not a number, leaves
                         // the count in s unchanged. The owner may still refuse a valid count.
                         if (n >= 2 && n <= PL_MAX_DESKTOPS) s.global.deskCount = n;
                       }});
  // Every possible desktop is built whatever the count. A changed count then only needs ShowAll to
  // hide or unhide groups.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) BuildDesktop(g, d);
  int scripts = tree_.AddGroup(g, "Global", "Global Desktop options");
  BuildScripts(scripts, [](Settings& s) -> DesktopScripts& { return s.global.globalScripts; });

  g = tree_.AddGroup(-1, "Controls", "Toolbar and tray controls options");
  int compact = tree_.AddItem(g, OptionKind::Check, "Compact Controls",
                              "Limit the icons in the toolbar and tray icons to a desktop indicator and left and right "
                              "navigation arrows.");
  bindings_.push_back({[=] {
                         const GlobalSettings& s = baseline_.global;
                         // Checked unless tray controls are shown with controlMode 1.
                         tree_.SetCheck(compact, !(s.showTrayControls && s.controlMode == 1));
                       },
                       [](Settings&) {}});  // the control menu's own command sets ControlMode
  Check(g, "Wrap-around when using Next/Preceding",
        "When using the Next and Preceding Desktop HotKeys, wrap around from last to first and first to last Desktop",
        [=](Settings& s) -> bool& { return global(s).enableHotKeyWrapAround; });
  // On platforms below 4 this information row and the transparency row are not added. With no
  // binding, toolBarTransparent keeps its value.
  if (env_.platform >= 4)
    tree_.AddItem(g, OptionKind::Info, "Show pager control",
                  "To show or hide the Pager Control, right-click the Windows taskbar and select \"Plurana Virtual "
                  "Desktops\" from the Toolbars menu.");
  int tray = tree_.AddGroup(g, "Tray", "Options for tray area icons");
  Check(tray, "Enable Tray Controls", "Show control icons in the system tray area.",
        [=](Settings& s) -> bool& { return global(s).showTrayControls; });
  int bar = tree_.AddGroup(g, "Toolbar", "Options for the floating toolbar");
  Check(bar, "Show the toolbar", "Show the floating toolbar.", [=](Settings& s) -> bool& { return global(s).showToolBar; });
  Check(bar, "Show toolbar text",
        "Show the text for each toolbar button (unchecking this option makes the toolbar smaller).",
        [=](Settings& s) -> bool& { return global(s).enableToolBarText; });
  Check(bar, "Fix toolbar position on all desktops",
        "Use the same Toolbar position for every desktop. Uncheck to position the Toolbar individually for each "
        "desktop.",
        [=](Settings& s) -> bool& { return global(s).toolBarFixed; });
  Check(bar, "Always on top", "Position the Toolbar on top of all other windows. Ensures the toolbar is always visible.",
        [=](Settings& s) -> bool& { return global(s).toolBarOnTop; });
  Check(bar, "Show titlebar", "Show the Toolbars titlebar. Unchecking this option reduces the size of the Toolbar.",
        [=](Settings& s) -> bool& { return global(s).enableToolBarCaption; });
  if (env_.platform >= 4)
    Check(bar, "Make Toolbar transparent", "Makes the Toolbar transparent, so that underlying Windows can be seen.",
          [=](Settings& s) -> bool& { return global(s).toolBarTransparent; });

  g = tree_.AddGroup(-1, "Hotkeys", "General HotKeys. For Desktop-Specific hotkeys, see Virtual Desktop options, above.");
  HotKey(g, "Launch Arrange Window",
         "Launch the Arrange Window. The Arrange Window is used to visually move Windows and Icons between Virtual "
         "Desktops.",
         PL_HOTKEY_INDEX_ARRANGE);
  HotKey(g, "Switch to Next Desktop",
         "Show the Next Desktop. For example, if Desktop 1 is currently active, Desktop 2 will be shown.",
         PL_HOTKEY_INDEX_NEXTDESK);
  HotKey(g, "Switch to Preceding Desktop",
         "Show the Preceding Desktop. For example, if Desktop 2 is currently active, Desktop 1 will be shown.",
         PL_HOTKEY_INDEX_PREVDESK);
  HotKey(g, "Roll current Window Up/Down",
         "Rolls the current Window Up or Down. When a Window is Rolled Up it is limitted to the size of its titlebar.",
         PL_HOTKEY_INDEX_ROLL);
  HotKey(g, "Invoke the Window Extension for the current desktop",
         "Opens the Plurana Window Extension menu, which provides shortcuts to Plurana feature and Window information.",
         PL_HOTKEY_INDEX_WINDOWEXTENSION);

  g = tree_.AddGroup(-1, "Advanced", "Advanced options");
  Check(g, "Keep child windows with their parents",
        "Move popup and other child windows to the same desktop as their parents.",
        [=](Settings& s) -> bool& { return global(s).enableRerouting; });
  int focus = tree_.AddItem(g, OptionKind::Check, "Maintain focus for each desktop",
                            "Keep track of which window has focus for each desktop.");
  // Not part of Settings. Read ignores its argument and sends the value straight to the owner, and
  // it updates env_.maintainFocus so a later ShowAll shows the new state.
  bindings_.push_back({[=] { tree_.SetCheck(focus, env_.maintainFocus); },
                       [=](Settings&) {
                         env_.maintainFocus = tree_.GetCheck(focus);
                         if (env_.setMaintainFocus) env_.setMaintainFocus(env_.maintainFocus);
                       }});
  Seconds(g, "Window timeout (seconds)", "Timeout used when determining whether a Window is responsive.",
          [=](Settings& s) -> DWORD& { return global(s).windowTimeout; });
  Seconds(g, "Explorer timeout (seconds)", "Timeout used when manipulating desktop icons.",
          [=](Settings& s) -> DWORD& { return global(s).explorerTimeout; });
  Seconds(g, "AutoStartup Application timeout (seconds)",
          "Amount of time required to expire before an Application is deemed to have completed generating windows.",
          [=](Settings& s) -> DWORD& { return global(s).autoStartupProcessTimeout; });

  g = tree_.AddGroup(-1, "Logging", "Logging options");
  int level = tree_.AddItem(g, OptionKind::Choice, "Log level",
                            "Level of logging. Leave this to None unless otherwise instructed by Plurana support.");
  // The combo is filled directly through its value window. Its indexes line up with kLogLevels.
  for (const char* text : kLogLevels) SendMessageA(tree_.ValueWindow(level), CB_ADDSTRING, 0, LPARAM(text));
  // A stored level above 5 is shown as 5.
  bindings_.push_back({[=] { tree_.SetChoice(level, int(baseline_.global.debugLevel > 5 ? 5 : baseline_.global.debugLevel)); },
                       [=](Settings& s) {
                         int chosen = tree_.GetChoice(level);
                         // A level above 5 shows as 5 and stays as it is unless another is chosen.
                         if (chosen >= 0 && !(chosen == 5 && s.global.debugLevel > 5)) s.global.debugLevel = DWORD(chosen);
                       }});
  int logFile = Text(g, "Log file", "File into which logging information is written.",
                     [=](Settings& s) -> std::string& { return global(s).debugFile; }, OptionKind::File);
  // Gives the file row its filter.
  tree_.SetFilter(logFile, "Log files|*.log|");
  pldLog(5, "CPLOptionsTreeDlg::OnInitDialog: Log file: %s", baseline_.global.debugFile.c_str());
}

void CPLOptionsTreeDlg::ShowAll() {
  // Shows run in the order the rows were built. Desktop groups at or above deskCount are hidden;
  // with deskCount 4, "Desktop 5" onward is hidden.
  for (const Binding& b : bindings_) b.show();
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) tree_.SetRowHidden(desktopGroup_[d], d >= baseline_.global.deskCount);
}

// ---- Opening ------------------------------------------------------------------------------------

BOOL CPLOptionsTreeDlg::OnInitDialog() {
  // A 16x16 version of the main icon becomes the dialog's small icon.
  HICON small = static_cast<HICON>(LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
  SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, LPARAM(small));
  RECT client{};
  GetClientRect(hwnd(), &client);
  // The template's client size is the starting point from which LayoutControls measures later size
  // changes.
  initialClient_ = {client.right, client.bottom};
  RECT place{0, 0, client.right, client.bottom - kButtonStrip - kInfoHeight};
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd(), WM_GETFONT, 0, 0));
  // The tree is created over the area above the information pane and the button strip, and it is
  // handed the information control.
  tree_.CreateTree(hwnd(), IDC_OPTIONS_TREE, place, font, Item(IDC_OPTIONS_INFO));
  tree_.SetDivider(kDivider);
  // The result decides whether a group may open; MayOpenDesktop asks for a password where one
  // guards it.
  tree_.onExpanding = [this](int group) { return MayOpenDesktop(group); };
  // Asked after the focus has moved (no dialog while it moves).
  tree_.onEditDone = [this](int row) { PostMessageA(hwnd(), kConfirmPassword, WPARAM(row), 0); };
  PL_GUARD_VOID([&] {
    // BuildTree must run before ShowAll, because every show uses a row that BuildTree created.
    BuildTree();
    ShowAll();
  });
  LayoutControls();
  SelectAtOpen();
  return FALSE;  // the focus is set
}

void CPLOptionsTreeDlg::SelectAtOpen() {
  const int current = env_.currentDesktop;
  const auto& desks = baseline_.desktops;
  // The && keeps desks[current] from being read unless current is a valid desktop with a password.
  const bool currentLocksExit = HasPassword(baseline_, current) && desks[current].passwordOnLeave;
  // The requested desktop is opened only if it exists under the current count.
  if (atDesktop_ && desktop_ >= 0 && desktop_ < baseline_.global.deskCount) {
    tree_.Expand(desktopsGroup_, true);
    // Locked if the desktop has its own password and is not the current one, or if leaving the
    // current desktop needs a password. For example, if the current desktop has passwordOnLeave,
    // any request falls back to General, with "Virtual Desktops" still expanded.
    const bool locked = (HasPassword(baseline_, desktop_) && desktop_ != current) || currentLocksExit;
    if (!locked) {
      tree_.Expand(desktopGroup_[desktop_], true);
      tree_.Select(desktopGroup_[desktop_]);
      return;
    }
  }
  tree_.Expand(generalGroup_, true);
  tree_.Select(generalGroup_);
}

// The rows of a desktop open after the password that guards them: the current desktop's when it
// is asked on leaving, else the desktop's own. A right answer holds until the dialog closes.
bool CPLOptionsTreeDlg::MayOpenDesktop(int group) {
  // Groups that are not desktop groups run to d == PL_MAX_DESKTOPS and open freely.
  int d = 0;
  while (d < PL_MAX_DESKTOPS && desktopGroup_[d] != group) ++d;
  // While a password box is open, expanding is allowed, so no second box stacks on the first.
  if (d == PL_MAX_DESKTOPS || unlocked_[d] || asking_) return true;
  const int current = env_.currentDesktop;
  int guard = -1;
  // The current desktop's leave password takes precedence over the desktop's own password.
  if (HasPassword(baseline_, current) && baseline_.desktops[current].passwordOnLeave) guard = current;
  else if (HasPassword(baseline_, d)) guard = d;
  if (guard < 0) return true;
  asking_ = true;
  // Asks with the guard desktop's password as it stands in baseline_.
  bool ok = AskPassword(hwnd(), "Enter password", baseline_.desktops[guard].password, env_.box);
  asking_ = false;
  // A wrong answer stores false, so the next expansion asks again.
  unlocked_[d] = ok;
  return ok;
}

// A password item whose text changed: a new password is typed again before it counts; an emptied
// item clears the password.
void CPLOptionsTreeDlg::ConfirmPassword(int row) {
  int d = 0;
  while (d < PL_MAX_DESKTOPS && passwordRow_[d] != row) ++d;
  // Rows that are not password rows are ignored. A confirmation already showing blocks a second
  // one.
  if (d == PL_MAX_DESKTOPS || asking_) return;
  const std::string typed = tree_.GetText(row);
  // The row still shows the stored value, as filled or reset on a previous call, so nothing
  // changed.
  if (typed == stored_[d]) return;
  // Clearing needs no confirmation.
  if (typed.empty()) {
    stored_[d].clear();
    return;
  }
  asking_ = true;
  // The typed text is turned into stored form first, and the confirmation is checked against that
  // form.
  const std::string storedForm = TransformPassword(typed);
  if (AskPassword(hwnd(), "Confirm password", storedForm, env_.box)) stored_[d] = storedForm;
  asking_ = false;
  // The row is reset to stored_: the new value after a right confirmation, the old one otherwise.
  // The plain typed text does not stay in the row, and the next call returns at the comparison
  // above.
  tree_.SetText(row, stored_[d]);
}

bool CPLOptionsTreeDlg::ApplyEdits() {
  // Runs before the reads, because the password reads copy stored_.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) ConfirmPassword(passwordRow_[d]);
  // Without an owner callback nothing is read or changed.
  if (!env_.apply) return false;
  bool ok = PL_GUARD(false, [&] {
    // Every read runs on the owner's Settings, and the settings the owner answers with replace
    // baseline_.
    baseline_ = env_.apply([this](Settings& s) {
      for (const Binding& b : bindings_) b.read(s);
    });
    return true;
  });
  // Resynchronizes the confirmed passwords with what is now in force.
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) stored_[d] = baseline_.desktops[d].password;
  // Refills the tree from the settings in force. A desktop count the owner refused shows its old
  // number again.
  ShowAll();
  return ok;
}

BOOL CPLOptionsTreeDlg::OnCommand(WORD id, WORD code, HWND ctl) {
  switch (id) {
    case IDOK:
      pldLog(4, "Entered CPLOptionsTreeDlg::OnOK");
      // The edits are applied and the dialog then closes with IDOK; the result of ApplyEdits does
      // not change this.
      ApplyEdits();
      pldLog(5, "CPLOptionsTreeDlg::OnOK: LogFile: %s", baseline_.global.debugFile.c_str());
      EndDialog(IDOK);
      return TRUE;
    case ID_OPTIONS_APPLY:
      // Applies and keeps the dialog open.
      ApplyEdits();
      return TRUE;
    case IDC_OPTIONS_RESET_WARNINGS:
      if (env_.resetWarnings) env_.resetWarnings();
      return TRUE;
    case IDHELP:
      if (env_.help) env_.help();
      return TRUE;
  }
  // Any other command, &Cancel among them, goes to CDialog without applying anything.
  return CDialog::OnCommand(id, code, ctl);
}

// The tree fills the client area above the information pane and the button strip; the buttons
// keep their distance from the bottom, and O&K, &Cancel, &Apply from the right edge too.
void CPLOptionsTreeDlg::LayoutControls() {
  RECT client{};
  GetClientRect(hwnd(), &client);
  // Same formula as in OnInitDialog.
  const int treeBottom = client.bottom - kButtonStrip - kInfoHeight;
  tree_.Move({0, 0, client.right, treeBottom});
  // The pane is inset 6 px on each side and 4 px at top and bottom, so it is kInfoHeight - 8 = 44
  // px high.
  MoveWindow(Item(IDC_OPTIONS_INFO), 6, treeBottom + 4, client.right - 12, kInfoHeight - 8, TRUE);
  // The deltas are measured against the previous layout, which is then recorded. For example,
  // widening the client from 500 to 600 moves O&K, &Cancel and &Apply 100 px right, while the
  // other two buttons stay put.
  const int dx = client.right - initialClient_.cx, dy = client.bottom - initialClient_.cy;
  initialClient_ = {client.right, client.bottom};
  for (int id : kButtons) {
    RECT r{};
    GetWindowRect(Item(id), &r);
    // Converts both corners from screen to dialog client coordinates.
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    const int shift = id == IDOK || id == IDCANCEL || id == ID_OPTIONS_APPLY ? dx : 0;
    SetWindowPos(Item(id), nullptr, r.left + shift, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
}

INT_PTR CPLOptionsTreeDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      // A WM_SIZE that comes before OnInitDialog has created the tree is ignored.
      if (tree_.hwnd()) LayoutControls();
      return TRUE;
    case WM_HELP:
      if (env_.help) env_.help();
      return TRUE;
    case kConfirmPassword: {
      // Not while O&K, &Apply (which confirm first) or &Cancel is being pressed.
      HWND focus = GetFocus();
      // With one of these buttons focused, its command deals with the passwords itself: ApplyEdits
      // confirms them, and &Cancel discards them.
      if (focus != Item(IDOK) && focus != Item(IDCANCEL) && focus != Item(ID_OPTIONS_APPLY)) ConfirmPassword(int(wp));
      return TRUE;
    }
  }
  return CDialog::OnMessage(msg, wp, lp);
}
