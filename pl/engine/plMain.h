// CPLMain: the message-handler window, the engine of pl.exe. Owns the settings, the desktop model
// and the switcher, receives every message of the other deliverables, the timers and the hotkeys.
// UI thread only; every handler is guarded (a fault is logged and the handler returns 0).
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "ControlHost.h"
#include "DeskModel.h"
#include "PLDeskPassword.h"
#include "PLProgress.h"
#include "HotKeyManager.h"
#include "DesktopIcons.h"
#include "Settings.h"
#include "Switcher.h"
#include "Tray.h"
#include "framework/Handles.h"
#include "framework/Window.h"

class CPLMain : public CWindow, public ISwitchHost, public IHotKeyActions, public IControlHost {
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
  // The control menu (tray and toolbar); clicked 0 refers to the current desktop.
  void ShowControlMenu(UINT clicked, bool fromTray) { tray_->ShowControlMenu(clicked, fromTray); }
  void Shutdown(bool showAll);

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
  void OnExternalMessage(UINT code, LPARAM arg);
  void OnWindowActivation(UINT code, HWND w);
  // Stand-in for the move/copy component: records the window on the target desktop and, for a
  // move, takes it off the current one. MoveCopyWindowToDesktop replaces it when it lands.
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
  void OnDesktopSwitch(int from, int to) override { tray_->OnDesktopSwitch(from, to); }

  // IHotKeyActions
  int DesktopCount() const override { return model_.Count(); }
  int CurrentDesktop() const override { return model_.Current(); }
  bool InMenu() const override { return inMenu_; }
  bool IsManagedVisible(HWND w) const override { return model_.IsManagedWindow(w, true); }
  void SwitchToDesktop(int d) override { SwitchToDesktop(d, true); }
  void ShowArrange() override;
  void RollWindow(HWND w, bool up) override;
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
  CDesktopIcons desktopIcons_{settings_, model_};
  std::unique_ptr<CTray> tray_;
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
