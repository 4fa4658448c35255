/*
 * Shows the message box behind Ask. It maps the MB_ flags to an icon and buttons, and maps the
 * pressed button's index back to a dialog ID.
 */
#include "MessageBoxPrompt.h"
#include "SehGuard.h"
#include "TcxMsgBox.h"
#include "framework/Window.h"

int CMessageBoxPrompt::Ask(const char* text, const char* caption, UINT flags, HWND owner) {
  // Under the guard, a fault or exception makes Ask return 0.
  return PL_GUARD(0, [&]() -> int {
    TcxMsgBox box(owner ? owner : main_.hwnd());
    box.m_title = caption ? caption : "Plurana";
    box.SetWindowIcon(icon_);
    // Only the icon nibble (0xF0) and the button nibble (0x0F) are read. A button type other than
    // Yes/No or OK/Cancel gets a single OK.
    switch (flags & 0xF0) {
      case MB_ICONHAND: box.SetIcon(IDI_HAND); break;
      case MB_ICONQUESTION: box.SetIcon(IDI_QUESTION); break;
      case MB_ICONEXCLAMATION: box.SetIcon(IDI_EXCLAMATION); break;
      case MB_ICONASTERISK: box.SetIcon(IDI_ASTERISK); break;
    }
    box.SetText(text ? text : "");
    bool yesNo = (flags & 0x0F) == MB_YESNO;
    bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
    if (yesNo) {
      box.AddButton("&Yes", TcxMsgBox::Default);
      box.AddButton("&No", TcxMsgBox::Escape);
    } else {
      box.AddButton("OK", TcxMsgBox::Default);
      if (okCancel) box.AddButton("Cancel", TcxMsgBox::Escape);
    }
    // The top-most flag is dropped for DoModal and restored afterwards. SWP_NOACTIVATE leaves
    // activation alone.
    HWND topmost = topmost_ ? topmost_->hwnd() : nullptr;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (topmost) SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    {
      CUiState::AskingScope asking(ui_);
      box.DoModal();
    }
    if (topmost) SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, keep);
    int index = box.PressedIndex();
    if (yesNo) return index == 0 ? IDYES : IDNO;
    // With a single OK button, every index gives IDOK. With OK/Cancel, only index 1 gives
    // IDCANCEL.
    return index == 1 ? IDCANCEL : IDOK;
  });
}
