// CPLWindowFailure: the modal question about a window that does not answer (dialog 251): wait
// again, ignore the window or end its process. Closes itself as "wait" when the window answers or
// disappears. UI thread only.
#pragma once
#include <windows.h>
#include <string>
#include "framework/Window.h"

class CPLWindowFailure : public CDialog {
 public:
  enum Result { Wait = 0, Ignore = 1, Terminate = 2 };

  CPLWindowFailure(HWND window, const std::string& message, HICON icon);
  Result Ask(HWND owner);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  HWND window_;
  std::string message_;
  HICON icon_;
};
