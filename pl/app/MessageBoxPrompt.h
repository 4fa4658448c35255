// CMessageBoxPrompt: IUserPrompt over the check-box message box, with the program's icon, owned
// by the main window unless told otherwise. While a box is up, the switch-progress window (when
// one is set) leaves the top-most band so that it does not cover the box, and the program counts
// as asking (a request sent meanwhile is answered as busy). UI thread only.
#pragma once
#include <windows.h>
#include "UiState.h"
#include "UserPrompt.h"

class CDialog;
class CWindow;

class CMessageBoxPrompt : public IUserPrompt {
 public:
  CMessageBoxPrompt(const CWindow& main, HICON icon, CUiState& ui) : main_(main), icon_(icon), ui_(ui) {}

  // A top-most dialog that must not cover the boxes (null: none).
  void SetTopmostDialog(const CDialog* dialog) { topmost_ = dialog; }

  int Ask(const char* text, const char* caption, UINT flags, HWND owner = nullptr) override;

 private:
  const CWindow& main_;
  HICON icon_;
  CUiState& ui_;
  const CDialog* topmost_ = nullptr;
};
