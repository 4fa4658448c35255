// CPLDeskBar: the floating toolbar. Owns a small tool window (the frame, titled "Plurana", or "PL"
// when vertical) and the toolbar control inside it: one check button per desktop and Arrange
// (extended controls) or previous, current and next (compact controls), with the desktops' composed
// icons, optional labels and tooltips. Keeps its place and layout per desktop (ToolBarPosX/Y,
// ToolBarLayout of the slot in force: the current desktop's, or desktop 1's while ToolBarFixed is
// on) and carries out the toolbar commands of the control menu. Button presses go to the
// message-handler window as WM_COMMAND. UI thread only; without a toolbar every operation is a
// logged no-op, faults are caught and logged.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include "DeskModel.h"
#include "DesktopIcons.h"
#include "Settings.h"
#include "SwitchSteps.h"
#include "ToolBarMenu.h"
#include "UiState.h"
#include "framework/Window.h"

class CPLDeskBar : public CWindow, public IToolBarSteps, public IToolBarMenu {
 public:
  // main: the message-handler window, which owns the frame and receives the button presses;
  // showMenu opens the control menu for a toolbar command (0: no particular button).
  CPLDeskBar(Settings& settings, const CDeskModel& model, const CDesktopIcons& icons, const CWindow& main,
             CUiState& ui, std::function<void(UINT clicked)> showMenu);
  ~CPLDeskBar() override;

  // Start-up: the toolbar at the slot in force, shown or hidden per ShowToolBar.
  void Start();
  bool CreateToolBar(int x, int y, DWORD layout);
  void DestroyToolBar();
  // Refreshes images, visible and pressed buttons, labels and size from the desktop model.
  void ModifyToolBar();
  // The settings changed (Options): a changed frame (caption, on top, transparency) re-creates
  // the toolbar, and it is shown or hidden as ShowToolBar says; otherwise it is refreshed.
  void FollowSettings();
  // Destroys and re-creates the toolbar where its frame is, with the layout of the slot in force.
  void RebuildToolBar();
  void SaveToolBarPosition(int desktop);
  void PlaceToolBar();
  // After a desktop has been shown: the slot's layout and place.
  void FollowDesktop();
  // The switch's steps.
  void RememberToolBarPosition(int desktop) override { SaveToolBarPosition(desktop); }
  void RecreateToolBar(int) override { FollowDesktop(); }

  bool Exists() const { return hwnd() != nullptr && bar_ != nullptr; }
  bool Visible() const { return hwnd() && IsWindowVisible(hwnd()); }
  bool Vertical() const { return SlotInForce().toolBarLayout == 1; }
  HWND Bar() const { return bar_; }

  // The toolbar commands of the control menu; false for other commands.
  bool OnCommand(UINT id);
  // What the control menu shows and does for the toolbar.
  bool ToolBarVisible() const override { return Visible(); }
  bool ToolBarVertical() const override { return Vertical(); }
  void OnToolBarCommand(UINT id) override { OnCommand(id); }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  DesktopSettings& SlotInForce();
  const DesktopSettings& SlotInForce() const;
  void ShowToolBar(bool show);
  void FitFrame();
  void RefreshImages(int count, int current, bool extended);
  void OnToolTip(NMHDR* header);
  void OnRightClick(const NMMOUSE* mouse);
  void Store(const char* name, bool value);
  void SetLayered(bool on);

  Settings& settings_;
  const CDeskModel& model_;
  const CDesktopIcons& icons_;
  const CWindow& main_;
  CUiState& ui_;
  std::function<void(UINT)> showMenu_;
  HWND bar_ = nullptr;
  HIMAGELIST images_ = nullptr;
  DWORD builtLayout_ = 0;
  DWORD builtFrame_ = 0;  // caption, on-top and transparency bits the frame was built with
  // What the buttons show apart from the pressed one, as of the last refresh: when a switch
  // changes nothing else, only the pressed button moves (laying the buttons out again costs
  // images, a frame resize and a repaint).
  struct Face {
    int count = -1;
    bool extended = false, text = false;
    DWORD locked = 0, attention = 0;  // bit d: desktop d has a password / shows attention
    bool operator==(const Face& o) const {
      return count == o.count && extended == o.extended && text == o.text && locked == o.locked &&
             attention == o.attention;
    }
  };
  Face CurrentFace() const;
  Face builtFace_;
};
