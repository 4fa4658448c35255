#include "plMain.h"
#include <shlobj.h>
#include "Help.h"
#include "PLStart.h"
#include "PagerInfo.h"
#include "Reg.h"
#include "SehGuard.h"
#include "StartMenu.h"
#include "StartupReport.h"
#include "TcxMsgBox.h"
#include "TimerIds.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

// Posted to itself after a switch: wParam the desktop left, lParam the desktop entered.
constexpr UINT PL_WM_TRAY_FOLLOW_SWITCH = WM_APP + 1;

constexpr const char* kMainClass = "CPLMain";

const char* const kEventNames[4] = {PL_EVENT_MESSAGE_COMPLETION, PL_EVENT_ICON_LOAD_COMPLETION,
                                    PL_EVENT_ICON_SAVE_COMPLETION, PL_EVENT_ICON_GET_COMPLETION};

}  // namespace

CPLMain::CPLMain()
    : appIcon_(LoadIconA(ModuleInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      prompt_(*this, appIcon_, ui_),
      passwords_(settings_, [this](const char* text, const char* caption, UINT flags, HWND owner) {
        return prompt_.Ask(text, caption, flags, owner);
      }),
      switcher_(model_, settings_, *this, ui_, prompt_, passwords_, appIcon_),
      progress_(std::make_unique<CPLProgress>(settings_, model_)),
      windowQuery_(hooksChannel_, settings_.global.windowTimeout, platform_),
      moveCopy_(model_, settings_, windowQuery_),
      activation_(model_),
      slots_(model_, moveCopy_, settings_.global.autoStartupProcessTimeout),
      autoStartup_(slots_, settings_, appIcon_),
      hotKeys_(settings_, model_, *this, ui_, switcher_, passwords_, moveCopy_),
      external_({model_, settings_, switcher_, moveCopy_, slots_, hotKeys_, activation_}, {*this, ui_, prompt_, passwords_}),
      recovery_(model_, settings_, *this, prompt_, passwords_, appIcon_),
      desktopIcons_(settings_, model_),
      windowExtension_(settings_, model_),
      roller_(settings_),
      tray_(settings_, model_, desktopIcons_, *this, ui_, switcher_, settingsApplied_),
      toolBar_(settings_, model_, desktopIcons_, *this, ui_, [this](UINT clicked) { tray_.ShowControlMenu(clicked, false); }),
      screen_(settings_, platform_),
      wallpaper_(settings_),
      icons_(settings_, model_,
             [this](const char* text, const char* caption, UINT flags) { return prompt_.Ask(text, caption, flags); }),
      shellWatch_(model_, ui_, shellWindow_, desktopWindow_, ShellWatchFollowers()),
      options_(settings_, settingsApplied_, [this](const char* text, const char* caption, UINT flags, HWND owner) {
        return prompt_.Ask(text, caption, flags, owner);
      }) {
  Wire();
  InitialiseDesks();
}

// Who follows whom.
void CPLMain::Wire() {
  switcher_.SetMoveCopy(&moveCopy_);
  switcher_.SetScreenMode(&screen_);
  switcher_.SetWallpaper(&wallpaper_);
  switcher_.SetToolBar(&toolBar_);
  switcher_.SetIconLayout(&icons_);
  external_.SetIconRequests(&icons_);
  // Display, work-area and power reports restart their one-shot recovery timer.
  external_.recoveryRequested.Subscribe([this](UINT_PTR timer) { shellWatch_.Schedule(timer); });
  tray_.SetToolBar(&toolBar_);
  // The toolbar shows what the tray shows: attention, its blinking, the control mode.
  model_.attentionChanged.Subscribe([this](int, bool) { toolBar_.ModifyToolBar(); });
  tray_.blinkChanged.Subscribe([this](int) { toolBar_.ModifyToolBar(); });
  // The desktops' icons are read again first: the toolbar and the tray draw from them.
  settingsApplied_.Subscribe([this] { desktopIcons_.Build(ModuleInstance()); });
  settingsApplied_.Subscribe([this] { toolBar_.FollowSettings(); });
  // Options: the dialog from the tray, the control menu and QuickConfig; what it applied is
  // followed by every component that shows or registers a setting.
  tray_.optionsRequested.Subscribe([this](int desktop) { options_.Show(hwnd(), model_.Current(), platform_, desktop); });
  options_.setNumberOfDesktops = [this](int n) { SetNumberOfDesktops(n); };
  options_.maintainFocus = [this] { return switcher_.ActivateOnSwitch(); };
  options_.setMaintainFocus = [this](bool on) { switcher_.SetActivateOnSwitch(on); };
  options_.help = [this] {
    ShowHelpTopic(hwnd(), settings_.global.installDir, "Options_Dialog.htm", "CPLOptionsTreeDlg::OnHelp");
  };
  settingsApplied_.Subscribe([this] { tray_.RefreshTrayIcons(); });
  settingsApplied_.Subscribe([this] {
    std::string taken = hotKeys_.ReregisterHotKeys();
    if (!taken.empty())
      prompt_.Ask(("These hotkeys are in use by another program and do not work until it releases them:\n\n" + taken).c_str(),
                  "Plurana - Hotkeys", MB_OK | MB_ICONEXCLAMATION);
  });
  settingsApplied_.Subscribe([this] {
    windowExtension_.FollowSetting();
    passwords_.Publish(hwnd());
  });
  hotKeys_.rollRequested.Subscribe([this](HWND w, bool up) { roller_.RollWindow(w, up); });
  external_.rollRequested.Subscribe([this](HWND w, bool up) { roller_.RollWindow(w, up); });
  switcher_.switchRequested.Subscribe([this] { slots_.FinishPending(); });
  // Entered (with its password where it has one): windows held back at start-up come back.
  switcher_.desktopSwitched.Subscribe([this](int, int to) { model_.ReleaseHeldWindows(to); });
  // The tray's icons are composed and handed to the shell once the switch is over (a posted
  // PL_WM_TRAY_FOLLOW_SWITCH): nothing of it is needed before the windows are shown.
  switcher_.desktopSwitched.Subscribe(
      [this](int from, int to) { PostMessageA(hwnd(), PL_WM_TRAY_FOLLOW_SWITCH, WPARAM(from), LPARAM(to)); });
  model_.attentionChanged.Subscribe([this](int d, bool on) { tray_.OnAttentionChanged(d, on); });
  tray_.pagerInfoRequested.Subscribe([this] {
    if (ShowPagerInfo(appIcon_, platform_))
      ShowHelpTopic(nullptr, settings_.global.installDir, "Pager.htm", "CPLMain::OnShowPager");
  });
  WireArrange();
  tray_.helpRequested.Subscribe(
      [this] { ShowHelpTopic(hwnd(), settings_.global.installDir, nullptr, "CPLMain::ShowHelp"); });
  external_.shutdownRequested.Subscribe([this] { Shutdown(false); });
  // The control menu for a desktop (0-8) or for none in particular (-1), as the pager and the
  // toolbar ask for it.
  external_.menuRequested.Subscribe([this](int desktop) {
    tray_.ShowControlMenu(desktop >= 0 ? UINT(TRAY_DESKTOP_FIRST + desktop) : 0, false);
  });
}

// The Arrange window moves and copies through the handlers of the window messages of other
// programs, so that the tree does exactly what those messages do.
void CPLMain::WireArrange() {
  ArrangeServices services(model_, settings_, ui_);
  services.moveWindow = [this](HWND w, int d) { return external_.OnExtMoveWindowToDesktop(w, d) == PL_REPLY_DONE; };
  services.copyWindow = [this](HWND w, int d) { return external_.OnExtCopyWindowToDesktop(w, d) == PL_REPLY_DONE; };
  services.removeFromDesktop = [this](HWND w, int d) { model_.RemoveWindowFromDesktop(w, d); };
  services.switchToDesktop = [this](int d) { return switcher_.SwitchToDesktop(d, true); };
  services.verifyDesktop = [this](int d) { return passwords_.VerifyDesktopPassword(d); };
  services.renameDesktop = [this](int d, const std::string& name) {
    options_.Apply([&](Settings& s) { s.desktops[d].title = name; });
  };
  services.isPersistentGlobal = [this](HWND w) { return moveCopy_.IsPersistentGlobal(w); };
  services.commandLine = [this](HWND w, std::string& text) { return windowQuery_.GetWindowCommandLine(w, text); };
  services.showOptions = [this](HWND owner, int desktop) { options_.Show(owner, model_.Current(), platform_, desktop); };
  services.help = [this](HWND owner) {
    ShowHelpTopic(owner, settings_.global.installDir, "Arrange_Dialog.htm", "CPLArrange::OnHelp");
  };
  services.about = [](HWND owner) { ShowAboutBox(owner); };
  services.exitProgram = [this] { Shutdown(true); };
  // The icon commands are the ones the context-menu handler's codes run.
  services.isIconOnDesktop = [this](const std::string& name, int d, bool excludeGlobal) {
    return icons_.Sets().IsIconOnDesktop(name, d, excludeGlobal);
  };
  services.isIconOnOtherDesktop = [this](const std::string& name, int skip) { return icons_.Sets().IsIconOnOtherDesktop(name, skip); };
  services.numberOfIcons = [this](int d) { return icons_.Sets().GetNumberOfIcons(d); };
  services.iconPosition = [this](int d, const std::string& name, POINT& at) { return icons_.Sets().GetIconPosition(d, name, at); };
  services.moveCopyIcon = [this](bool move, const std::string& name, int to, int from) {
    return icons_.Commands().MoveCopyIconToDesktop(move, name, to, from, true);
  };
  services.removeIcon = [this](const std::string& name, int d) { return icons_.Commands().RemoveIconFromDesktop(name, d, true); };
  services.positionIconEverywhere = [this](const std::string& name, LONG x, LONG y, int keep) {
    return icons_.Commands().SetIconPositionOnAllDesktops(name, x, y, keep, true);
  };
  services.saveCurrentIcons = [this] { return icons_.SaveCurrent(); };
  arrange_ = std::make_unique<CArrange>(std::move(services));
  tray_.arrangeRequested.Subscribe([this] { RequestArrange(); });
  hotKeys_.arrangeRequested.Subscribe([this] { RequestArrange(); });
  // A switch made elsewhere (hotkey, tray) while the window is open changes what it shows.
  switcher_.desktopSwitched.Subscribe([this](int, int) { arrange_->Refresh(); });
}

// The window runs modally from a message of its own, so the request that opened it (a click the
// shell sends, a hotkey) is answered at once. A second request while it is open is ignored.
void CPLMain::RequestArrange() {
  if (arrange_->Busy() || ui_.Switching()) {
    pldLog(4, "Leaving CPLMain::Arrange(Busy)");
    return;
  }
  PostToUi([this] { arrange_->Open(hwnd()); });
}

ShellWatchActions CPLMain::ShellWatchFollowers() {
  ShellWatchActions follow;
  follow.addTrayIcons = [this] { tray_.AddTrayIcons(); };
  follow.applyDesktopStyle = [this] { switcher_.ShowHideSystemWindows(settings_.desktops[model_.Current()].style); };
  follow.reloadIcons = [this] { icons_.Reload(); };
  follow.moveToolBarOnScreen = [this] { toolBar_.PlaceToolBar(); };
  return follow;
}

CPLMain::~CPLMain() {
  Destroy();  // while the components that its last messages reach are still there
}


// ---- Settings and the hooks library -------------------------------------------------------------

void CPLMain::InitialiseDesks() {
  PL_GUARD_VOID([&] {
    pldLog(4, "Entered CPLMain::InitialiseDesks");
    LoadSettings(settings_);
    const GlobalSettings& g = settings_.global;
    model_.SetCount(g.deskCount);
    {
      CReg reg(PL_REG_SETTINGS);
      reg.WriteDword(PL_REG_STARTED, 1);
    }
    if (!g.debugFile.empty()) pldSetDebugFile(g.debugFile.c_str());
    pldSetDebugLevel(g.debugLevel);
    pldLog(3, "CPLMain::InitialiseDesks: InstallDir %s", g.installDir.c_str());
    ReportPreviousFailures(prompt_, g.debugFile);
    WarnAboutDebugLevel(appIcon_, g.debugLevel);
    pldDeleteDebugFile();
    StartHooksLibrary();
    icons_.LoadIconSets();
    pldLog(4, "Leaving CPLMain::InitialiseDesks");
  });
}

void CPLMain::StartHooksLibrary() {
  plhInit();
  platform_ = plhGetPlatform();
  plMessage_ = plhGetPLMessage();
  plhSetCurrentDesktop(0);
  plhSetNumberOfDesktops(settings_.global.deskCount);
  for (int i = 0; i < PL_MAX_DESKTOPS; ++i) plhSetDesktopTitle(i, settings_.desktops[i].title.c_str());
  memoryBlock_ = plhGetMemoryBlock();
  if (!memoryBlock_ || IsBadWritePtr(memoryBlock_, 0x10000)) {
    pldLog(1, "CPLMain::InitialiseDesks: Failed to obtain shared buffer");
    memoryBlock_ = nullptr;
  }
  CDeskModel::Environment env;
  env.ownProcessId = GetCurrentProcessId();
  env.platform = platform_;
  env.multipleMonitors = settings_.global.enableMultipleMonitors;
  model_.SetEnvironment(env);
  switcher_.SetPlatform(platform_);
}

// ---- Window creation and start-up ---------------------------------------------------------------

bool CPLMain::CreateMainWindow() {
  RegisterWindowClass(kMainClass, 0, appIcon_);
  if (!Create(kMainClass, PL_MAIN_WINDOW_TITLE, WS_OVERLAPPEDWINDOW)) return false;
  ShowWindow(hwnd(), SW_HIDE);
  SetWindowTextA(hwnd(), PL_MAIN_WINDOW_TITLE);
  return true;
}

void CPLMain::FindShellWindows() {
  for (int round = 0; round < 400; ++round) {
    shellWindow_ = FindWindowA("Shell_TrayWnd", nullptr);
    desktopWindow_ = FindWindowA("Progman", "Program Manager");
    if (shellWindow_ && desktopWindow_) break;
    Sleep(50);
  }
  pldLog(3, "CPLMain::OnCreate: Found Shell window 0x%08x and Desktop window 0x%08x",
         unsigned(UINT_PTR(shellWindow_)), unsigned(UINT_PTR(desktopWindow_)));
}

LRESULT CPLMain::OnCreate() {
  pldLog(4, "Entered CPLMain::OnCreate");
  CoInitialize(nullptr);
  CreateStartMenu(settings_.global.installDir);
  FindShellWindows();
  if (settings_.global.enableQuickConfig) ShowQuickConfig();
  const std::string autoStartupFolder = LocateAutoStartupFolder(hwnd(), appIcon_);
  slots_.SetWindow(hwnd());
  passwords_.SetOwner(hwnd());
  recovery_.WaitForWindow(shellWindow_, 10000, true);
  recovery_.WaitForWindow(desktopWindow_, 10000, true);
  if (autoStartupFolder.empty())
    pldLog(3, "CPLMain::OnCreate: No AutoStartup folder");
  else if (CAutoStartup::ShiftHeld())
    pldLog(3, "CPLMain::OnCreate: Shift held, AutoStartup skipped");
  else
    autoStartup_.Startup(autoStartupFolder, hwnd());
  recovery_.Recovery();
  // Persistent-global windows were loaded with the settings.
  desktopIcons_.Build(ModuleInstance());
  toolBar_.Start();
  tray_.AddTrayIcons();
  {
    CReg reg(PL_REG_SETTINGS);
    reg.WriteDword(PL_REG_HWND, DWORD(UINT_PTR(hwnd())));
  }
  CDeskModel::ClearWindowProperties();
  for (int slot = 0; slot < PL_DESKTOP_SLOTS; ++slot) model_.MarkListedWindows(slot);  // recovered ones
  model_.RestoreHeldMarks();
  switcher_.ShowHideSystemWindows(settings_.desktops[0].style);
  progress_->Create(hwnd());
  switcher_.SetProgress(progress_.get());
  prompt_.SetTopmostDialog(progress_.get());
  if (screen_.InUse()) {
    screen_.SetSaveScreenSettings(PL_STARTUP_SLOT, 0, false);
    screen_.SetSaveScreenSettings(0, PL_STARTUP_SLOT, true);
  }
  shellWatch_.SetWindow(hwnd());
  shellWatch_.Start();
  wallpaper_.SetOwner(hwnd(), appIcon_);
  if (wallpaper_.Enabled()) {
    wallpaper_.RememberStartupWallpaper();
    wallpaper_.SetDesktopWallpaper(0);
  }
  if (settings_.global.enableHotKeys) hotKeys_.EnableHotKeys(true);
  if (desktopWindow_) model_.AddWindowToDesktop(desktopWindow_, PL_GLOBAL_DESKTOP);
  if (shellWindow_) model_.AddWindowToDesktop(shellWindow_, PL_GLOBAL_DESKTOP);
  CreateCompletionEvents();
  plhEnableOrphanTracking(settings_.global.enableRerouting);
  plhEnableWindowExtension(settings_.global.enableWindowExtension);
  plhSetNotifyWindow(hwnd());
  plhHook();
  // The entries go into the menus through the hooks, so after plhHook.
  windowExtension_.AddRemoveWindowExtension(true);
  CIconLayout::Environment icons;
  icons.memoryBlock = memoryBlock_;
  icons.blockSize = memoryBlock_ ? PLH_MEMORY_BLOCK_SIZE : 0;
  icons.plMessage = plMessage_;
  icons.loadEvent = events_[1].get();
  icons.saveEvent = events_[2].get();
  icons.getEvent = events_[3].get();
  icons.platform = platform_;
  icons.hooksAnswer = [this](HWND w) {
    std::string module;
    return windowQuery_.GetWindowModule(w, module);
  };
  icons_.SetEnvironment(icons);
  icons_.OnStartup();
  PublishProperties();
  pldLog(4, "Leaving CPLMain::OnCreate");
  return 0;
}

void CPLMain::CreateCompletionEvents() {
  for (int i = 0; i < 4; ++i) {
    events_[i].reset(CreateEventA(nullptr, TRUE, FALSE, kEventNames[i]));
    // A hooked process may still hold an event of a killed instance, signalled.
    if (events_[i]) ResetEvent(events_[i].get());
    if (!events_[i])
      pldLog(1, "OnCreate: Failed to create %s, error=%d", kEventNames[i] + strlen("QRW-PL-"), int(GetLastError()));
  }
}

void CPLMain::SetNumberOfDesktops(int n) {
  const int old = model_.Count();
  if (n == old || n < 2 || n > PL_MAX_DESKTOPS) return;
  // The current desktop stays: a desktop that goes away is left first.
  if (model_.Current() >= n && !switcher_.SwitchToDesktop(n - 1, true)) {
    prompt_.Ask("The number of desktops was not changed: the current desktop could not be left.",
                "Plurana - Number of Desktops", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The windows of the desktops that go away are kept, hidden, on the last desktop that stays.
  const int keeper = model_.Current() == n - 1 ? n - 2 : n - 1;
  size_t moved = 0, movedIcons = 0;
  for (int d = n; d < old; ++d) {
    moved += model_.MergeDesktop(d, keeper);
    movedIcons += icons_.MergeDesktop(d, keeper);
  }
  settings_.global.deskCount = n;
  model_.SetCount(n);
  plhSetNumberOfDesktops(n);
  windowExtension_.OnNumberOfDesktopsChanged();
  PublishProperties();
  if (moved || movedIcons) {
    char text[512];
    wsprintfA(text, "%u window(s) and %u desktop icon(s) of the removed desktops were moved to Desktop %d (%.200s).",
              unsigned(moved), unsigned(movedIcons), keeper + 1, settings_.desktops[keeper].title.c_str());
    prompt_.Ask(text, "Plurana - Number of Desktops", MB_OK | MB_ICONINFORMATION);
  }
}

void CPLMain::PublishProperties() {
  if (!SetPropA(hwnd(), PL_PROP_NUMBER_OF_DESKTOPS, reinterpret_cast<HANDLE>(UINT_PTR(model_.Count()))))
    pldLog(1, "CPLMain::OnCreate: Failed to set number of desktops property");
  passwords_.Publish(hwnd());
}

void CPLMain::ShowQuickConfig() {
  bool show = settings_.global.enableQuickConfig;
  ShowQuickConfigDialog(hwnd(), &show, [this] { tray_.optionsRequested.Emit(-1); });
  settings_.global.enableQuickConfig = show;
  CReg reg(PL_REG_SETTINGS);
  reg.WriteDword("EnableQuickConfig", show ? 1 : 0);
}

// ---- Shutdown -----------------------------------------------------------------------------------

void CPLMain::Shutdown(bool showAll) {
  if (ui_.ShuttingDown()) return;
  PL_GUARD_VOID([&] {
    pldLog(4, "Entered CPLMain::Shutdown(%d)", int(showAll));
    toolBar_.SaveToolBarPosition(model_.Current());
    ui_.SetShuttingDown();
    shellWatch_.Stop();
    KillTimer(hwnd(), PL_TIMER_BLINK);
    SaveSettings(settings_, toolBar_.Exists() && toolBar_.Visible());
    hotKeys_.UnregisterSwitchHotKeys();
    icons_.OnShutdown(model_.Current());

    std::vector<int> slots;
    for (int j = 0; j < model_.Count(); ++j) slots.push_back(j);
    slots.push_back(PL_GLOBAL_DESKTOP);
    slots.push_back(PL_STARTUP_SLOT);
    std::vector<int> kept;  // slots whose windows stay hidden, with their records, for the next start
    for (int j : slots) {
      if (model_.GetWindowCount(j) > 0 && j != model_.Current() && !(showAll && passwords_.VerifyDesktopPassword(j))) {
        kept.push_back(j);
      } else {
        if (model_.GetWindowCount(j) > 0 && j != model_.Current()) switcher_.ShowDesktop(j);
        model_.DeleteRecoveryRecord(j);
      }
    }
    switcher_.SetProgress(nullptr);
    prompt_.SetTopmostDialog(nullptr);
    progress_.reset();
    tray_.RemoveTrayIcons();
    toolBar_.DestroyToolBar();
    autoStartup_.DestroyMonitor();
    // Through the hooks and the completion event, so before both go.
    windowExtension_.AddRemoveWindowExtension(false);
    for (auto& e : events_) e.reset();
    plhUnHook();
    {
      CReg root(PL_REG_ROOT);
      root.DeleteSubKeyTree("Temp");
      CReg reg(PL_REG_SETTINGS);
      reg.DeleteValue(PL_REG_STARTED);
    }
    switcher_.ShowTaskBar(true);
    if (desktopWindow_ && IsWindow(desktopWindow_) && !IsWindowVisible(desktopWindow_))
      ShowWindowAsync(desktopWindow_, SW_SHOW);
    CDeskModel::ClearWindowProperties();
    // What stays hidden keeps its desktop map: the next start recovers only marked windows.
    for (int j : kept) model_.MarkListedWindows(j);
    model_.RestoreHeldMarks();
    screen_.SetSaveScreenSettings(PL_STARTUP_SLOT, model_.Current(), true);
    wallpaper_.RestoreStartupWallpaper();
    {
      CReg reg(PL_REG_SETTINGS);
      reg.WriteDword("CurrentDesktop", 0);
    }
    pldLog(4, "Leaving CPLMain::Shutdown");
  });
  PostQuitMessage(0);
}

// ---- Messages -----------------------------------------------------------------------------------

void CPLMain::OnTimer(UINT_PTR id) {
  if (slots_.OnTimer(id) || shellWatch_.OnTimer(id)) return;
  switch (id) {
    case PL_TIMER_BLINK: tray_.OnBlinkTimer(); break;
    default: break;
  }
}

void CPLMain::OnCommand(UINT id) {
  switch (id) {
    case ID_APP_EXIT: Shutdown(true); break;
    case ID_APP_ABOUT: ShowAboutBox(hwnd()); break;
    default:
      tray_.OnCommand(id);
      // A desktop button whose switch did not happen must not stay pressed.
      if ((id >= ID_DESKTOP_FIRST && id <= ID_DESKTOP_LAST) || id == ID_TOOLBAR_PREV || id == ID_TOOLBAR_NEXT)
        toolBar_.ModifyToolBar();
      break;
  }
}

bool CPLMain::ChangesLists(UINT msg, WPARAM wp) {
  int target = 0;
  bool copy = false;
  return msg == PL_WM_MOVE_WINDOW || msg == PL_WM_COPY_WINDOW || msg == PL_WM_REMOVE_WINDOW ||
         msg == PL_WM_RELOCATE_WINDOW || (msg == WM_HOTKEY && CHotKeyManager::MoveCopyTarget(int(wp), &target, &copy));
}

// A deferred hotkey carries the window that was in front when it was pressed (null when that one
// was not a managed window): the switch has hidden it since, if it was on the desktop left.
void CPLMain::CarryOut(const CDeferredRequests::Request& r) {
  int target = 0;
  bool copy = false;
  if (r.msg != WM_HOTKEY)
    Handle(r.msg, r.wp, r.lp);
  else if (CHotKeyManager::MoveCopyTarget(int(r.wp), &target, &copy) && r.lp && target < model_.Count())
    hotKeys_.MoveCopyWindow(reinterpret_cast<HWND>(r.lp), target, !copy);
}

LRESULT CPLMain::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // A running switch dispatches messages only inside its questions and dialogs, while it has the
  // desktop lists in use: requests that change them wait for its end.
  if (ui_.Switching() && ChangesLists(msg, wp)) {
    // A hotkey acts on the window that was in front when it was pressed.
    HWND front = GetForegroundWindow();
    LPARAM arg = msg != WM_HOTKEY ? lp : model_.IsManagedWindow(front, true) ? reinterpret_cast<LPARAM>(front) : 0;
    LRESULT reply = 0;
    deferred_.Hold({msg, wp, arg}, ui_.Asking(), &reply);
    return reply;
  }
  LRESULT result = Handle(msg, wp, lp);
  if (!ui_.Switching() && !deferred_.Empty())
    deferred_.RunHeld([this](const CDeferredRequests::Request& r) { CarryOut(r); });
  return result;
}

LRESULT CPLMain::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_CLOSE:
      // The Arrange window closes first (saving its layout), then the program.
      if (arrange_->Busy() && !ui_.Switching()) {
        arrange_->Close();
        PostMessageA(hwnd(), WM_CLOSE, 0, 0);
        return 0;
      }
      // A modal dialog or box of the program disables this window, and a switch asks its questions
      // in boxes of the progress window: finish them first.
      if (!IsWindowEnabled(hwnd()) || ui_.Switching()) {
        pldLog(3, "CPLMain::OnMessage: WM_CLOSE ignored while a dialog is open");
        return 0;
      }
      // The control menu's loop and the AutoStartup boxes would dispatch this: end them, then close.
      if (ui_.InMenu() || autoStartup_.EndOpenBox()) {
        if (ui_.InMenu()) EndMenu();
        PostMessageA(hwnd(), WM_CLOSE, 0, 0);
        return 0;
      }
      Shutdown(true);
      return 0;
    case WM_ENDSESSION:
      if (wp) Shutdown(true);
      return 0;
    case WM_TIMER: OnTimer(wp); return 0;
    case WM_HOTKEY: hotKeys_.OnHotKey(int(wp)); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wp)); return 0;
    case PL_WM_EXTERNAL: return external_.OnExternalMessage(UINT(wp), lp);
    case PL_WM_MOVE_WINDOW: return external_.OnExtMoveWindowToDesktop(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_COPY_WINDOW: return external_.OnExtCopyWindowToDesktop(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_REMOVE_WINDOW: return external_.OnExtRemoveWindowFromDesktop(reinterpret_cast<HWND>(wp));
    case PL_WM_IS_WINDOW_PRESENT: return external_.OnExtIsWindowPresent(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_RELOCATE_WINDOW: return external_.OnExtRelocateWindow(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_TRAY: tray_.OnTrayCallback(wp, lp); return 0;
    case PL_WM_TRAY_FOLLOW_SWITCH: tray_.OnDesktopSwitch(int(wp), int(lp)); return 0;
    case WM_LBUTTONDOWN: tray_.OnLButtonDown(UINT(wp)); return 0;
    case WM_LBUTTONDBLCLK: tray_.OnLButtonDblClk(UINT(wp)); return 0;
    case WM_RBUTTONDOWN: tray_.OnRButtonDown(UINT(wp)); return 0;
    case WM_DESTROY: return 0;
  }
  return Default(msg, wp, lp);
}
