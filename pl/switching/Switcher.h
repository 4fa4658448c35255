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
#include "Settings.h"
#include "SwitchSteps.h"

class CMoveCopy;

// What a switch needs from the rest of the program.
class ISwitchHost {
 public:
  virtual int AskYesNo(HWND owner, const char* text, const char* caption) = 0;  // IDYES or IDNO
  virtual bool VerifyDesktopPassword(int d) = 0;
  virtual HWND ShellWindow() const = 0;
  virtual HWND DesktopWindow() const = 0;
  virtual bool ShuttingDown() const = 0;
  virtual HWND MainWindow() const = 0;
  virtual HICON AppIcon() const = 0;
  virtual void FinishAutoStartup() {}  // ends the pending slots of started programs
  // Before the entering desktop's windows are shown (the tray icons follow the switch).
  virtual void OnDesktopSwitch(int from, int to) = 0;

 protected:
  ~ISwitchHost() = default;
};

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

// The switch-progress display; the default does nothing.
class IProgress {
 public:
  virtual ~IProgress() = default;
  // screenSettings: the switch saves and applies screen modes (rows "Save/Set Resolution").
  virtual void Open(int /*from*/, int /*to*/, bool /*screenSettings*/) {}
  virtual void SetRow(int /*row*/, RowState /*state*/) {}
  virtual void SetLabel(int /*row*/, const std::string& /*label*/) {}
  virtual void AddWindowRow(int /*row*/, HWND /*w*/, const std::string& /*label*/) {}
  virtual void SetRange(int /*count*/) {}
  virtual void Step() {}
  virtual void StartCloseTimer() {}
  virtual HWND Window() const { return nullptr; }
};

class CSwitcher {
 public:
  CSwitcher(CDeskModel& model, Settings& settings, ISwitchHost& host);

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

  bool SwitchToDesktop(int target, bool checkPasswords);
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
  };
  enum ScriptKind { Entering, Enter, Exitting, Exit };
  // Calls iterate (told whether commands are due again) every few milliseconds until it reports
  // that nothing is left. After limitMs the user is asked whether to go on; false when not.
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
  ISwitchHost& host_;
  IProgress nullProgress_;
  IProgress* progress_ = &nullProgress_;
  IIconLayoutSteps* iconLayout_ = nullptr;
  IScreenModeSteps* screenMode_ = nullptr;
  IWallpaperSteps* wallpaper_ = nullptr;
  IToolBarSteps* toolBar_ = nullptr;
  CMoveCopy* moveCopy_ = nullptr;
  bool activateOnSwitch_ = true;
  int platform_ = 0;
  int source_ = 0;
  int target_ = 0;
};
