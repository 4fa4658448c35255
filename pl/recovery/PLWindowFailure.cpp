/*
 * Asks the modal question about a window that does not answer. Ask runs dialog IDD_WINDOW_FAILURE
 * and turns its end code into Wait, Ignore or Terminate, reading any other code as Wait. While the
 * dialog is open, a 100 ms timer sends WM_NULL to the watched window. It ends the dialog as Wait
 * once the window answers within one second or no longer exists. The timer is killed at that point
 * and on WM_DESTROY.
 */
#include "PLWindowFailure.h"
#include "../resources/resource.h"

namespace {
constexpr UINT_PTR kCheckTimer = 1;
}

CPLWindowFailure::CPLWindowFailure(HWND window, const std::string& message, HICON icon)
    : window_(window), message_(message), icon_(icon) {}

CPLWindowFailure::Result CPLWindowFailure::Ask(HWND owner) {
  INT_PTR result = DoModal(owner, IDD_WINDOW_FAILURE);
  return result == Ignore || result == Terminate ? Result(result) : Wait;
}

BOOL CPLWindowFailure::OnInitDialog() {
  if (icon_) SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  // Without the close item, only the three buttons end the question.
  DeleteMenu(GetSystemMenu(hwnd(), FALSE), SC_CLOSE, MF_BYCOMMAND);
  SetDlgItemTextA(hwnd(), IDC_WF_MESSAGE, message_.c_str());
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd());
  SetTimer(hwnd(), kCheckTimer, 100, nullptr);
  return TRUE;
}

BOOL CPLWindowFailure::OnCommand(WORD id, WORD, HWND) {
  switch (id) {
    case IDC_WF_WAIT: EndDialog(Wait); return TRUE;
    case IDC_WF_IGNORE: EndDialog(Ignore); return TRUE;
    case IDC_WF_TERMINATE: EndDialog(Terminate); return TRUE;
    default: return TRUE;  // Escape and the rest: only the three buttons end the question
  }
}

INT_PTR CPLWindowFailure::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kCheckTimer) {
    DWORD_PTR ignored = 0;
    if (!IsWindow(window_) ||
        SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 1000, &ignored)) {
      KillTimer(hwnd(), kCheckTimer);
      EndDialog(Wait);
    }
    return TRUE;
  }
  if (msg == WM_DESTROY) KillTimer(hwnd(), kCheckTimer);
  return CDialog::OnMessage(msg, wp, lp);
}
