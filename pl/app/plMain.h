// CPLMain: the message-handler window, the engine of pl.exe. Owns the settings, the desktop model
// and the switcher, receives every message of the other deliverables, the timers and the hotkeys.
// UI thread only; every handler is guarded (a fault is logged and the handler returns 0).
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "AutoStartup.h"
#include "AutoStartupSlots.h"
#include "PLDeskBar.h"
#include "PLScreenSettings.h"
#include "PLWallpaper.h"
#include "ControlHost.h"
#include "DeskModel.h"
#include "PLDeskPassword.h"
#include "PLProgress.h"
#include "HotKeyManager.h"
#include "DesktopIcons.h"
#include "EngineHost.h"
#include "ExternalMessages.h"
#include "MoveCopy.h"
#include "Recovery.h"
#include "Settings.h"
#include "Switcher.h"
#include "Tray.h"
#include "WindowExtension.h"
#include "WindowQuery.h"
#include "WindowRoller.h"
#include "framework/Handles.h"
#include "framework/Window.h"

class CPLMain : public CWindow, public ISwitchHost, public IHotKeyActions, public IEngineHost, public IControlHost {
 public:
  CPLMain();
  ~CPLMain() override;

  bool CreateMainWindow();

  // Log settings.
  void SetDebugLevel(int level);
  BOOL SetDebugFile(const char* name);
  BOOL GetDebugFile(std::string& name);
  int GetDebugLevel() const;

  // Message box with MessageBox-style flags over the check-box message box.
  int MessageBox(const char* text, const char* title, UINT flags, HWND parent = nullptr);

  bool SwitchToDesktop(int target, bool checkPasswords) override {
    return switcher_->SwitchToDesktop(target, checkPasswords);
  }
  void Shutdown(bool showAll) override;
  void OnHotKey(int id) override { hotKeys_.OnHotKey(id); }

  // Used by the Options dialog: the extension on or off for every window, and the number of
  // desktops (the hooks, the extension's entries and the published property follow).
  void EnableWindowExtension(bool enable) { windowExtension_.EnableWindowExtension(enable); }
  void SetNumberOfDesktops(int n);

  CDeskModel& Model() { return model_; }
  CHotKeyManager& HotKeys() { return hotKeys_; }
  Settings& Config() { return settings_; }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void InitialiseDesks();
  void StartHooksLibrary();
  LRESULT OnCreate();
  void FindShellWindows();
  void PublishProperties();
  void CreateCompletionEvents();
  void OnTimer(UINT_PTR id);
  // The window-activation reports of the hooks (EXT_WINDOW_ACTIVATED / DEACTIVATED).
  void OnWindowActivation(UINT code, HWND w) override;
  void HotKeyMoveCopyWindow(HWND w, int target, bool move);
  void OnCommand(UINT id);
  void ShowQuickConfig();
  void ShowAbout();
  // IControlHost (InMenu and ShowArrange serve IHotKeyActions too)
  int Platform() const override { return platform_; }
  void SetInMenu(bool on) override { inMenu_ = on; }
  void ShowOptions(int desktopPage) override;
  void ShowPagerInfo() override;
  void ShowHelp() override;
  bool ToolBarVisible() const override;
  bool ToolBarVertical() const override;
  void RebuildToolBar() override;
  void OnToolBarCommand(UINT id) override;

  // ISwitchHost
  int AskYesNo(HWND owner, const char* text, const char* caption) override;
  bool VerifyDesktopPassword(int d) override;
  HWND ShellWindow() const override { return shellWindow_; }
  HWND DesktopWindow() const override { return desktopWindow_; }
  bool ShuttingDown() const override { return shuttingDown_; }
  HWND MainWindow() const override { return hwnd(); }
  HICON AppIcon() const override { return appIcon_; }
  void FinishAutoStartup() override { slots_->FinishPending(); }

  // IEngineHost
  int ShowMessage(const char* text, const char* caption, UINT flags) override {
    return MessageBox(text, caption, flags);
  }
  void SetDesktopAttention(int d, bool on) override;
  void RollUpWindow(HWND w) override { roller_.RollWindow(w, true); }
  void RollDownWindow(HWND w) override { roller_.RollWindow(w, false); }
  // The control menu for a desktop (0-8) or for none in particular (-1), as the pager and the
  // toolbar ask for it.
  void ShowControlMenu(int desktop) override {
    tray_->ShowControlMenu(desktop >= 0 ? UINT(TRAY_DESKTOP_FIRST + desktop) : 0, false);
  }
  // The tray talks to the shell, which is busy repainting while windows come and go: its icons
  // follow once the switch is over (a posted PL_WM_TRAY_FOLLOW_SWITCH).
  void OnDesktopSwitch(int from, int to) override;

  // IHotKeyActions
  int DesktopCount() const override { return model_.Count(); }
  int CurrentDesktop() const override { return model_.Current(); }
  bool InMenu() const override { return inMenu_; }
  bool IsManagedVisible(HWND w) const override { return model_.IsManagedWindow(w, true); }
  void SwitchToDesktop(int d) override { SwitchToDesktop(d, true); }
  void ShowArrange() override;
  void RollWindow(HWND w, bool up) override { roller_.RollWindow(w, up); }
  void MoveWindowToDesktop(HWND w, int d) override { HotKeyMoveCopyWindow(w, d, true); }
  void CopyWindowToDesktop(HWND w, int d) override { HotKeyMoveCopyWindow(w, d, false); }

  Settings settings_;
  CDeskModel model_;
  std::unique_ptr<CSwitcher> switcher_;
  CPLDeskPassword passwords_{settings_, [this](const char* text, const char* caption, UINT flags, HWND owner) {
    return MessageBox(text, caption, flags, owner);
  }};
  std::unique_ptr<CPLProgress> progress_;
  CHotKeyManager hotKeys_{settings_, *this};
  HWND mostRecentlyActivated_ = nullptr;
  CHooksChannel hooksChannel_;
  std::unique_ptr<CWindowQuery> windowQuery_;
  std::unique_ptr<CMoveCopy> moveCopy_;
  std::unique_ptr<CAutoStartupSlots> slots_;
  std::unique_ptr<CAutoStartup> autoStartup_;
  std::unique_ptr<CExternalMessages> external_;
  std::unique_ptr<CRecovery> recovery_;
  CDesktopIcons desktopIcons_{settings_, model_};
  CWindowExtension windowExtension_{settings_, model_};
  CWindowRoller roller_{settings_};
  std::unique_ptr<CTray> tray_;
  std::unique_ptr<CPLDeskBar> toolBar_;
  CPLScreenSettings screen_{settings_, platform_};
  CPLWallpaper wallpaper_{settings_};
  HICON appIcon_ = nullptr;
  HWND shellWindow_ = nullptr;    // "Shell_TrayWnd"
  HWND desktopWindow_ = nullptr;  // "Progman" / "Program Manager"
  bool shuttingDown_ = false;
  bool inMenu_ = false;
  int platform_ = 0;
  UINT plMessage_ = 0;
  void* memoryBlock_ = nullptr;
  UniqueHandle events_[4];
};
