/*
 * Runs the QuickConfig and About dialogs modally. The QuickConfig dialog copies the caller's
 * show-on-start flag into its check box and writes it back only when closed with OK.
 */
#include "PLStart.h"
#include "framework/Window.h"
#include "../resources/resource.h"

namespace {

class CQuickConfigDlg : public CDialog {
 public:
  CQuickConfigDlg(bool showOnStart, const std::function<void()>& onOptions)
      : showOnStart_(showOnStart), onOptions_(onOptions) {}
  bool showOnStart_;

 protected:
  BOOL OnInitDialog() override {
    CheckDlgButton(hwnd(), IDC_QC_SHOWONSTART, showOnStart_ ? BST_CHECKED : BST_UNCHECKED);
    SetForegroundWindow(hwnd());
    return TRUE;
  }
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override {
    if (id == IDC_QC_OPTIONS) {
      // Returns without passing the command on to CDialog, so the dialog stays open while the
      // options callback runs.
      if (onOptions_) onOptions_();
      return TRUE;
    }
    // The check box is read on OK only, so any other way of closing leaves showOnStart_, and the
    // caller's flag, at the initial value.
    if (id == IDOK) showOnStart_ = IsDlgButtonChecked(hwnd(), IDC_QC_SHOWONSTART) == BST_CHECKED;
    return CDialog::OnCommand(id, code, ctl);
  }

 private:
  std::function<void()> onOptions_;
};

}  // namespace

void ShowQuickConfigDialog(HWND parent, bool* showOnStart, const std::function<void()>& onOptions) {
  CQuickConfigDlg dlg(*showOnStart, onOptions);
  if (dlg.DoModal(parent, IDD_QUICKCONFIG) == IDOK) *showOnStart = dlg.showOnStart_;
}

void ShowAboutBox(HWND parent) {
  CDialog dlg;
  dlg.DoModal(parent, IDD_ABOUTBOX);
}
