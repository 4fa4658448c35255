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

CPLMain::CPLMain() {
  appIcon_ = LoadIconA(ModuleInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  switcher_ = std::make_unique<CSwitcher>(model_, settings_, *this);
  progress_ = std::make_unique<CPLProgress>(settings_, model_);
  windowQuery_ = std::make_unique<CWindowQuery>(hooksChannel_, settings_.global.windowTimeout, platform_);
  moveCopy_ = std::make_unique<CMoveCopy>(model_, settings_, *windowQuery_);
  switcher_->SetMoveCopy(moveCopy_.get());
  slots_ = std::make_unique<CAutoStartupSlots>(model_, *moveCopy_, settings_.global.autoStartupProcessTimeout);
  autoStartup_ = std::make_unique<CAutoStartup>(*slots_, settings_, appIcon_);
  external_ = std::make_unique<CExternalMessages>(model_, settings_, *switcher_, *moveCopy_, *slots_, *this);
  recovery_ = std::make_unique<CRecovery>(model_, settings_, *this, appIcon_);
  tray_ = std::make_unique<CTray>(settings_, model_, desktopIcons_, *this);
  toolBar_ = std::make_unique<CPLDeskBar>(settings_, model_, desktopIcons_, *this,
                                          [this](UINT clicked) { tray_->ShowControlMenu(clicked, false); });
  switcher_->SetScreenMode(&screen_);
  switcher_->SetWallpaper(&wallpaper_);
  switcher_->SetToolBar(toolBar_.get());
  model_.SetAttentionObserver([this](int d, bool on) { tray_->SetDesktopAttention(d, on); });
  InitialiseDesks();
}

CPLMain::~CPLMain() = default;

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
    ReportPreviousFailures(*this, g.debugFile);
    WarnAboutDebugLevel(*this, appIcon_, g.debugLevel);
    pldDeleteDebugFile();
    StartHooksLibrary();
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
  switcher_->SetPlatform(platform_);
}

void CPLMain::SetDebugLevel(int level) {
  pldLog(4, "Entered CPLMain::SetDebugLevel(%d)", level);
  pldSetDebugLevel(unsigned(level));
  pldLog(4, "Leaving CPLMain::SetDebugLevel");
}

BOOL CPLMain::SetDebugFile(const char* name) {
  pldLog(4, "Entered CPLMain::SetDebugFile(%s)", name ? name : "");
  if (pldSetDebugFile(name)) {
    pldLog(4, "Leaving CPLMain::SetDebugFile=TRUE");
    return TRUE;
  }
  pldLog(4, "Leaving CPLMain::SetDebugFile=FALSE (Failed to set debug file)");
  return FALSE;
}

BOOL CPLMain::GetDebugFile(std::string& name) {
  char buffer[PLD_MAX_FILE];
  if (!pldGetDebugFile(buffer, sizeof(buffer))) {
    pldLog(4, "Leaving CPLMain::GetDebugFile=FALSE (Failed to get debug file)");
    return FALSE;
  }
  name = buffer;
  return TRUE;
}

int CPLMain::GetDebugLevel() const { return int(pldGetDebugLevel()); }

// ---- Message boxes ------------------------------------------------------------------------------

int CPLMain::MessageBox(const char* text, const char* title, UINT flags, HWND parent) {
  return PL_GUARD(0, [&]() -> int {
    TcxMsgBox box(parent ? parent : hwnd());
    box.m_title = title ? title : "Plurana";
    box.SetWindowIcon(appIcon_);
    switch (flags & 0xF0) {
      case MB_ICONHAND: box.SetIcon(IDI_HAND); break;
      case MB_ICONQUESTION: box.SetIcon(IDI_QUESTION); break;
      case MB_ICONEXCLAMATION: box.SetIcon(IDI_EXCLAMATION); break;
      case MB_ICONASTERISK: box.SetIcon(IDI_ASTERISK); break;
    }
    box.SetText(text ? text : "");
    bool yesNo = (flags & 0x0F) == MB_YESNO;
    bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
    if (yesNo) {
      box.AddButton("&Yes", TcxMsgBox::Default);
      box.AddButton("&No", TcxMsgBox::Escape);
    } else {
      box.AddButton("OK", TcxMsgBox::Default);
      if (okCancel) box.AddButton("Cancel", TcxMsgBox::Escape);
    }
    // While the box is up the switch-progress window must not cover it.
    HWND progress = progress_ ? progress_->hwnd() : nullptr;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (progress) SetWindowPos(progress, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    box.DoModal();
    if (progress) SetWindowPos(progress, HWND_TOPMOST, 0, 0, 0, 0, keep);
    int index = box.PressedIndex();
    if (yesNo) return index == 0 ? IDYES : IDNO;
    return index == 1 ? IDCANCEL : IDOK;
  });
}

int CPLMain::AskYesNo(HWND owner, const char* text, const char* caption) {
  return MessageBox(text, caption, MB_YESNO | MB_ICONEXCLAMATION, owner);
}

bool CPLMain::VerifyDesktopPassword(int d) { return passwords_.VerifyDesktopPassword(d, hwnd()); }

// ---- Window creation and start-up ---------------------------------------------------------------

bool CPLMain::CreateMainWindow() {
  RegisterClass(kMainClass, 0, appIcon_);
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
  slots_->SetWindow(hwnd());
  recovery_->WaitForWindow(shellWindow_, 10000, true);
  recovery_->WaitForWindow(desktopWindow_, 10000, true);
  if (autoStartupFolder.empty())
    pldLog(3, "CPLMain::OnCreate: No AutoStartup folder");
  else if (CAutoStartup::ShiftHeld())
    pldLog(3, "CPLMain::OnCreate: Shift held, AutoStartup skipped");
  else
    autoStartup_->Startup(autoStartupFolder, hwnd());
  recovery_->Recovery();
  // Persistent-global windows were loaded with the settings.
  desktopIcons_.Build(ModuleInstance());
  toolBar_->Start();
  tray_->AddTrayIcons();
  {
    CReg reg(PL_REG_SETTINGS);
    reg.WriteDword(PL_REG_HWND, DWORD(UINT_PTR(hwnd())));
  }
  CDeskModel::ClearWindowProperties();
  for (int slot = 0; slot < PL_DESKTOP_SLOTS; ++slot) model_.MarkListedWindows(slot);  // recovered ones
  recovery_->RestoreHeldMarks();
  switcher_->ShowHideSystemWindows(settings_.desktops[0].style);
  progress_->Create(hwnd());
  switcher_->SetProgress(progress_.get());
  if (screen_.InUse()) {
    screen_.SetSaveScreenSettings(PL_STARTUP_SLOT, 0, false);
    screen_.SetSaveScreenSettings(0, PL_STARTUP_SLOT, true);
  }
  SetTimer(hwnd(), PL_TIMER_CHECK_SHELL, 5000, nullptr);
  SetTimer(hwnd(), PL_TIMER_PERIODIC, 10000, nullptr);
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
  // The start-up icon layout is saved and desktop 0's layout loaded here.
  PublishProperties();
  pldLog(4, "Leaving CPLMain::OnCreate");
  return 0;
}

void CPLMain::CreateCompletionEvents() {
  for (int i = 0; i < 4; ++i) {
    events_[i].reset(CreateEventA(nullptr, TRUE, FALSE, kEventNames[i]));
    if (!events_[i])
      pldLog(1, "OnCreate: Failed to create %s, error=%d", kEventNames[i] + strlen("QRW-PL-"), int(GetLastError()));
  }
}

void CPLMain::SetNumberOfDesktops(int n) {
  if (n == model_.Count() || n < 2 || n > PL_MAX_DESKTOPS) return;
  settings_.global.deskCount = n;
  model_.SetCount(n);
  plhSetNumberOfDesktops(n);
  windowExtension_.OnNumberOfDesktopsChanged();
  PublishProperties();
}

void CPLMain::PublishProperties() {
  if (!SetPropA(hwnd(), PL_PROP_NUMBER_OF_DESKTOPS, reinterpret_cast<HANDLE>(UINT_PTR(model_.Count()))))
    pldLog(1, "CPLMain::OnCreate: Failed to set number of desktops property");
  passwords_.Publish(hwnd());
}

void CPLMain::ShowQuickConfig() {
  bool show = settings_.global.enableQuickConfig;
  ShowQuickConfigDialog(hwnd(), &show, [this] { ShowOptions(-1); });
  settings_.global.enableQuickConfig = show;
  CReg reg(PL_REG_SETTINGS);
  reg.WriteDword("EnableQuickConfig", show ? 1 : 0);
}

void CPLMain::ShowOptions(int /*desktopPage*/) {
  // The Options dialog comes here (opened at the desktop's page when one is given).
}

void CPLMain::ShowPagerInfo() {
  if (::ShowPagerInfo(appIcon_, platform_))
    ShowHelpTopic(nullptr, settings_.global.installDir, "Pager.htm", "CPLMain::OnShowPager");
}

void CPLMain::ShowHelp() { ShowHelpTopic(hwnd(), settings_.global.installDir, nullptr, "CPLMain::ShowHelp"); }

bool CPLMain::ToolBarVisible() const { return toolBar_->Visible(); }

bool CPLMain::ToolBarVertical() const { return toolBar_->Vertical(); }

void CPLMain::RebuildToolBar() { toolBar_->ModifyToolBar(); }

void CPLMain::OnToolBarCommand(UINT id) { toolBar_->OnCommand(id); }

void CPLMain::ShowAbout() { ShowAboutBox(hwnd()); }

// ---- Shutdown -----------------------------------------------------------------------------------

void CPLMain::Shutdown(bool showAll) {
  if (shuttingDown_) return;
  PL_GUARD_VOID([&] {
    pldLog(4, "Entered CPLMain::Shutdown(%d)", int(showAll));
    toolBar_->SaveToolBarPosition(model_.Current());
    shuttingDown_ = true;
    KillTimer(hwnd(), PL_TIMER_CHECK_SHELL);
    KillTimer(hwnd(), PL_TIMER_PERIODIC);
    KillTimer(hwnd(), PL_TIMER_BLINK);
    SaveSettings(settings_, toolBar_->Exists() && toolBar_->Visible());
    hotKeys_.UnregisterSwitchHotKeys();
    // The current desktop's icon layout is saved and the start-up layout restored here.

    std::vector<int> slots;
    for (int j = 0; j < model_.Count(); ++j) slots.push_back(j);
    slots.push_back(PL_GLOBAL_DESKTOP);
    slots.push_back(PL_STARTUP_SLOT);
    std::vector<int> kept;  // slots whose windows stay hidden, with their records, for the next start
    for (int j : slots) {
      if (model_.GetWindowCount(j) > 0 && j != model_.Current() && !(showAll && VerifyDesktopPassword(j))) {
        kept.push_back(j);
      } else {
        if (model_.GetWindowCount(j) > 0 && j != model_.Current()) switcher_->ShowDesktop(j);
        if (!recovery_->Holds(j)) CDeskModel::DeleteRecoveryRecord(j);
      }
    }
    switcher_->SetProgress(nullptr);
    progress_.reset();
    tray_->RemoveTrayIcons();
    toolBar_->DestroyToolBar();
    autoStartup_->DestroyMonitor();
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
    switcher_->ShowTaskBar(true);
    if (desktopWindow_ && IsWindow(desktopWindow_) && !IsWindowVisible(desktopWindow_))
      ShowWindowAsync(desktopWindow_, SW_SHOW);
    CDeskModel::ClearWindowProperties();
    // What stays hidden keeps its desktop map: the next start recovers only marked windows.
    for (int j : kept) model_.MarkListedWindows(j);
    recovery_->RestoreHeldMarks();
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
  if (slots_->OnTimer(id)) return;
  switch (id) {
    case PL_TIMER_BLINK: tray_->OnBlinkTimer(); break;
    case PL_TIMER_CHECK_SHELL:  // the shell watch comes here
    case PL_TIMER_PERIODIC:
    default:
      break;
  }
}

void CPLMain::ShowArrange() {
  // The Arrange window comes here.
}

void CPLMain::HotKeyMoveCopyWindow(HWND w, int target, bool move) {
  PL_GUARD_VOID([&] {
    const int current = model_.Current();
    if (plhSwitching()) return;  // a hotkey pressed while a switch asks its question
    if (target == current || !CDeskModel::ValidDesktop(target) || !VerifyDesktopPassword(target)) return;
    if (moveCopy_->MoveCopyWindowToDesktop(move ? Transfer::Move : Transfer::Copy, w, target, current))
      model_.SetLastActiveWindow(target, w);
  });
}

// The hooks report (de)activations outside switches; the current desktop remembers its last
// active window for the next time it is entered.
void CPLMain::OnWindowActivation(UINT code, HWND w) {
  const int current = model_.Current();
  const bool deactivated = code == EXT_WINDOW_DEACTIVATED;
  if (deactivated) w = GetForegroundWindow();
  if ((deactivated && !w) || model_.IsManagedWindow(w, true)) {
    model_.SetLastActiveWindow(current, w);
    mostRecentlyActivated_ = w;
  } else if (deactivated) {
    model_.SetLastActiveWindow(current, mostRecentlyActivated_);
  }
}

void CPLMain::OnDesktopSwitch(int from, int to) {
  PostMessageA(hwnd(), PL_WM_TRAY_FOLLOW_SWITCH, WPARAM(from), LPARAM(to));
}

void CPLMain::SetDesktopAttention(int d, bool on) {
  model_.SetAttention(d, on);  // the tray's observer makes the desktop's icon blink
}

void CPLMain::OnCommand(UINT id) {
  switch (id) {
    case ID_APP_EXIT: Shutdown(true); break;
    case ID_APP_ABOUT: ShowAbout(); break;
    default:
      tray_->OnCommand(id);
      // A desktop button whose switch did not happen must not stay pressed.
      if ((id >= ID_DESKTOP_FIRST && id <= ID_DESKTOP_LAST) || id == ID_TOOLBAR_PREV || id == ID_TOOLBAR_NEXT)
        toolBar_->ModifyToolBar();
      break;
  }
}

LRESULT CPLMain::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // A question of a running switch dispatches messages while the desktop lists are in use.
  const bool changesLists = msg == PL_WM_MOVE_WINDOW || msg == PL_WM_COPY_WINDOW || msg == PL_WM_REMOVE_WINDOW ||
                            msg == PL_WM_RELOCATE_WINDOW;
  if (changesLists && plhSwitching()) {
    pldLog(3, "CPLMain::OnMessage: Window request 0x%04X refused while switching", msg);
    return 0;
  }
  switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_CLOSE:
      // A modal dialog or box of the program disables this window: finish it first.
      if (!IsWindowEnabled(hwnd())) {
        pldLog(3, "CPLMain::OnMessage: WM_CLOSE ignored while a dialog is open");
        return 0;
      }
      // The control menu's loop and the AutoStartup boxes would dispatch this: end them, then close.
      if (inMenu_ || autoStartup_->EndOpenBox()) {
        if (inMenu_) EndMenu();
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
    case PL_WM_EXTERNAL: return external_->OnExternalMessage(UINT(wp), lp);
    case PL_WM_MOVE_WINDOW: return external_->OnExtMoveWindowToDesktop(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_COPY_WINDOW: return external_->OnExtCopyWindowToDesktop(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_REMOVE_WINDOW: return external_->OnExtRemoveWindowFromDesktop(reinterpret_cast<HWND>(wp));
    case PL_WM_IS_WINDOW_PRESENT: return external_->OnExtIsWindowPresent(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_RELOCATE_WINDOW: return external_->OnExtRelocateWindow(reinterpret_cast<HWND>(wp), int(lp));
    case PL_WM_TRAY: tray_->OnTrayCallback(wp, lp); return 0;
    case PL_WM_TRAY_FOLLOW_SWITCH: tray_->OnDesktopSwitch(int(wp), int(lp)); return 0;
    case WM_LBUTTONDOWN: tray_->OnLButtonDown(UINT(wp)); return 0;
    case WM_LBUTTONDBLCLK: tray_->OnLButtonDblClk(UINT(wp)); return 0;
    case WM_RBUTTONDOWN: tray_->OnRButtonDown(UINT(wp)); return 0;
    case WM_DESTROY: return 0;
  }
  return Default(msg, wp, lp);
}
