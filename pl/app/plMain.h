// CPLMain: the message-handler window of pl.exe and its composition root. Builds the components
// in the order of their dependencies, hands each the narrow services it uses, subscribes them to
// each other's notifications, and routes the window's messages, timers and commands to them; the
// work itself is theirs. UI thread only; every handler is guarded (a fault is logged and the
// handler returns 0).
#pragma once
#include <windows.h>
#include <memory>
#include "ActivationTracker.h"
#include "AutoStartup.h"
#include "AutoStartupSlots.h"
#include "DeferredRequests.h"
#include "DeskModel.h"
#include "DesktopIcons.h"
#include "ExternalMessages.h"
#include "HotKeyManager.h"
#include "IconAppearance.h"
#include "MessageBoxPrompt.h"
#include "MoveCopy.h"
#include "Options.h"
#include "PLArrange.h"
#include "PLDeskBar.h"
#include "PLDeskPassword.h"
#include "PLProgress.h"
#include "PLScreenSettings.h"
#include "PLWallpaper.h"
#include "Recovery.h"
#include "Settings.h"
#include "ShellWatch.h"
#include "Signal.h"
#include "Switcher.h"
#include "Tray.h"
#include "UiState.h"
#include "WindowExtension.h"
#include "WindowQuery.h"
#include "WindowRoller.h"
#include "framework/Handles.h"
#include "framework/Window.h"

class CPLMain : public CWindow {
 public:
  CPLMain();
  ~CPLMain() override;

  bool CreateMainWindow();

  // Used by the Options dialog: the extension on or off for every window, and the number of
  // desktops (the hooks, the extension's entries and the published property follow).
  void EnableWindowExtension(bool enable) { windowExtension_.EnableWindowExtension(enable); }
  void SetNumberOfDesktops(int n);

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Wire();
  // Requests that change the desktop lists: held back while a switch runs.
  static bool ChangesLists(UINT msg, WPARAM wp);
  void CarryOut(const CDeferredRequests::Request& request);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void InitialiseDesks();
  void StartHooksLibrary();
  LRESULT OnCreate();
  void FindShellWindows();
  void PublishProperties();
  void CreateCompletionEvents();
  void Shutdown(bool showAll);
  void OnTimer(UINT_PTR id);
  void OnCommand(UINT id);
  void ShowQuickConfig();
  void WireArrange();
  void RequestArrange();
  // What the shell watch does when the shell restarts or the display, power or work area changes.
  ShellWatchActions ShellWatchFollowers();

  // Services and shared state, then the components in the order they depend on each other.
  HICON appIcon_ = nullptr;
  Settings settings_;
  CDeskModel model_;
  CUiState ui_;
  CSignal<> settingsApplied_;
  CMessageBoxPrompt prompt_;
  CPLDeskPassword passwords_;
  CSwitcher switcher_;
  std::unique_ptr<CPLProgress> progress_;
  int platform_ = 0;
  CHooksChannel hooksChannel_;
  CWindowQuery windowQuery_;
  CMoveCopy moveCopy_;
  CActivationTracker activation_;
  CAutoStartupSlots slots_;
  CAutoStartup autoStartup_;
  CHotKeyManager hotKeys_;
  CExternalMessages external_;
  CRecovery recovery_;
  CDesktopIcons desktopIcons_;
  CWindowExtension windowExtension_;
  CWindowRoller roller_;
  CTray tray_;
  CPLDeskBar toolBar_;
  CPLScreenSettings screen_;
  CPLWallpaper wallpaper_;
  CIconAppearance icons_;
  CDeferredRequests deferred_;

  HWND shellWindow_ = nullptr;    // "Shell_TrayWnd"
  HWND desktopWindow_ = nullptr;  // "Progman" / "Program Manager"
  CShellWatch shellWatch_;        // keeps the two handles above up to date
  COptions options_;
  std::unique_ptr<CArrange> arrange_;
  UINT plMessage_ = 0;
  void* memoryBlock_ = nullptr;
  UniqueHandle events_[4];
};
