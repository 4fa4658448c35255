// The Arrange window: CPLArrange is the dialog (resource IDD_ARRANGE) around the desktop tree, with
// its menu bar, keys, layout and the settings under Settings\Arrange; CArrange opens it, one at a
// time, and stops the message-handler window's periodic timer while it is open. UI thread only.
#pragma once
#include <windows.h>
#include <string>
#include "ArrangeServices.h"
#include "PLDeskTreeCtrl.h"
#include "framework/Window.h"

// Stored geometry is used only when it names a window of a usable size (at least the minimum,
// at most twice the screen) that shows at least a corner of 32 x 32 pixels on the screen.
bool ArrangeGeometryUsable(const RECT& stored, const RECT& screen);

class CPLArrange : public CDialog {
 public:
  static constexpr int kMinimumSize = 218;
  explicit CPLArrange(ArrangeServices& services) : services_(services), tree_(services) {}

  INT_PTR Run(HWND owner);
  void Refresh();           // rebuild the tree (the desktops or their windows changed elsewhere)
  void Close();             // as the Close button
  bool ExitRequested() const { return exitRequested_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void LoadGeometry();
  void SaveSettings();
  void Layout(int cx, int cy);
  void KeepMinimumSize(WPARAM edge, RECT* r);
  void PaintGrip();
  void UpdateMenu();
  void ShowContextMenu();
  bool OnKey(UINT key);
  void OnDelete();
  void RouteToSelection(UINT id);

  ArrangeServices& services_;
  CPLDeskTreeCtrl tree_;
  bool extractImages_ = true;
  DWORD autoUpdate_ = 1;
  UniqueIcon smallIcon_;
  bool initialised_ = false;
  bool exitRequested_ = false;
  RECT grip_{};
};

class CArrange {
 public:
  explicit CArrange(ArrangeServices services) : services_(std::move(services)) {}

  bool Busy() const { return dialog_ != nullptr; }
  // Runs the window modally; refused (false) while one is open or a switch runs.
  bool Open(HWND main);
  void Refresh() { if (dialog_) dialog_->Refresh(); }
  void Close() { if (dialog_) dialog_->Close(); }

 private:
  ArrangeServices services_;
  CPLArrange* dialog_ = nullptr;
};
