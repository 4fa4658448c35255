// CSwitcher: desktop switching. Hides the leaving desktop's windows and shows the entering one's
// (asynchronous show commands, polled with time limits, the user asked when windows do not obey),
// runs the scripts, applies the per-desktop taskbar/desktop-window style and restores z-order,
// placements, waiting pop-ups and the last active window. UI thread only; faults are caught and
// logged, and the switching flag is cleared on every path.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "DeskModel.h"
#include "PasswordCheck.h"
#include "Settings.h"
#include "Signal.h"
#include "SwitchRequests.h"
#include "SwitchSteps.h"
#include "UiState.h"
#include "UserPrompt.h"
#include "ShowBatches.h"
#include "ZOrderSlots.h"

class CMoveCopy;
class CWindow;

// Rows of the switch-progress dialog.
enum ProgressRow : int {
  ROW_HIDE_DESKTOP = 10000,
  ROW_SAVE_RESOLUTION = 10001,
  ROW_SAVE_WALLPAPER = 10003,
  ROW_SHOW_DESKTOP = 10005,
  ROW_SET_WALLPAPER = 10006,
  ROW_SET_RESOLUTION = 10007,
  ROW_SAVE_ICONS = 20000,
  ROW_HIDE_WINDOWS = 30000,
  ROW_RESTORE_ICONS = 40001,
  ROW_SHOW_WINDOWS = 50000,
};
enum class RowState { Pending = 0, InProgress = 1, Complete = 2, Failed = 3 };

// The switch-progress display. Implemented by CPLProgress; without one the switcher reports to
// a display that shows nothing.
class IProgress {
 public:
  virtual ~IProgress() = default;
  // screenSettings: the switch saves and applies screen modes (rows "Save/Set Resolution").
  virtual void Open(int from, int to, bool screenSettings) = 0;
  virtual void SetRow(int row, RowState state) = 0;
  virtual void SetLabel(int row, const std::string& label) = 0;
  virtual void AddWindowRow(int row, HWND w, const std::string& label) = 0;
  virtual void SetRange(int count) = 0;
  virtual void Step() = 0;
  virtual void StartCloseTimer() = 0;
  virtual HWND Window() const = 0;
};

class CSwitcher : public ISwitchRequests {
 public:
  // main: the message-handler window; appIcon: the icon of the warning boxes.
  CSwitcher(CDeskModel& model, Settings& settings, const CWindow& main, CUiState& ui, IUserPrompt& prompt,
            IPasswordCheck& passwords, HICON appIcon);

  // Before anything else of a switch request (the pending slots of started programs end here).
  CSignal<> switchRequested;
  // (from, to) just before the entering desktop becomes current and its windows are shown.
  CSignal<int, int> desktopSwitched;

  void SetProgress(IProgress* progress) { progress_ = progress ? progress : &nullProgress_; }
  // The steps other subsystems own; null: the step is skipped.
  void SetIconLayout(IIconLayoutSteps* steps) { iconLayout_ = steps; }
  void SetScreenMode(IScreenModeSteps* steps) { screenMode_ = steps; }
  void SetWallpaper(IWallpaperSteps* steps) { wallpaper_ = steps; }
  void SetToolBar(IToolBarSteps* steps) { toolBar_ = steps; }
  void SetActivateOnSwitch(bool on) { activateOnSwitch_ = on; }
  bool ActivateOnSwitch() const { return activateOnSwitch_; }
  void SetPlatform(int platform) { platform_ = platform; }
  void SetMoveCopy(CMoveCopy* moveCopy) { moveCopy_ = moveCopy; }

  bool SwitchToDesktop(int target, bool checkPasswords) override;
  bool SwitchToDesktopA(int target, bool checkPasswords, bool force);
  void SwitchToDesktopB(int target);
  bool HideDesktop(int leaving, int target, bool force);
  bool ShowDesktop(int entering);
  bool ColateChildren(HWND disabled, int d);
  static void ExecuteScript(const std::string& commandLine);
  void ShowTaskBar(bool show);
  void ShowHideSystemWindows(DWORD style);
  static bool IsWindowDisabled(HWND w);

  int Source() const { return source_; }
  int Target() const { return target_; }

 private:
  struct Pending {
    HWND window;
    int row;
    std::string label;
    DWORD sentAt = 0;  // tick of the first show command, 0 before
    DWORD thread = 0;  // the window's thread
  };
  enum ScriptKind { Entering, Enter, Exitting, Exit };
  // Calls iterate (told whether commands are due again) every few milliseconds until it reports
  // that nothing is left. After limitMs the user is asked whether to go on; false when not.
  // Runs a question to the user with the asking state set; its answer.
  bool Asking(const std::function<bool()>& question);
  bool PollUntilDone(DWORD limitMs, const char* failureLog, const char* question, const char* caption,
                     const std::function<bool(bool resend)>& iterate);
  void RunScripts(int d, ScriptKind kind);
  const std::string& Script(int slot, ScriptKind kind) const;
  void AddPersistentGlobalWindows();
  void ShowBrowserWarnings();
  static std::string WindowLabel(HWND w);
  DWORD StyleOf(int d) const;
  bool ScreenSettingsInUse() const { return screenMode_ && screenMode_->ScreenSettingsInUse(); }
  bool WaitForIconCompletion() { return !iconLayout_ || iconLayout_->WaitForIconCompletion(); }

  CDeskModel& model_;
  Settings& settings_;
  const CWindow& main_;
  CUiState& ui_;
  IUserPrompt& prompt_;
  IPasswordCheck& passwords_;
  HICON appIcon_;
  class CNoProgress : public IProgress {
    void Open(int, int, bool) override {}
    void SetRow(int, RowState) override {}
    void SetLabel(int, const std::string&) override {}
    void AddWindowRow(int, HWND, const std::string&) override {}
    void SetRange(int) override {}
    void Step() override {}
    void StartCloseTimer() override {}
    HWND Window() const override { return nullptr; }
  } nullProgress_;
  IProgress* progress_ = &nullProgress_;
  IIconLayoutSteps* iconLayout_ = nullptr;
  IScreenModeSteps* screenMode_ = nullptr;
  IWallpaperSteps* wallpaper_ = nullptr;
  IToolBarSteps* toolBar_ = nullptr;
  CMoveCopy* moveCopy_ = nullptr;
  CZOrderSlots zOrder_;
  CShowBatches showBatches_;
  bool activateOnSwitch_ = true;
  int platform_ = 0;
  int source_ = 0;
  int target_ = 0;
};
