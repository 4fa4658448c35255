// IUserPrompt: asking the user. Implemented by the program's message box (pl/app); every
// component that tells or asks the user something receives it. UI thread only.
#pragma once
#include <windows.h>

class IUserPrompt {
 public:
  // Shows text with MessageBox-style flags (MB_OK, MB_OKCANCEL or MB_YESNO, and an MB_ICON*) and
  // returns IDOK, IDCANCEL, IDYES or IDNO. owner null: the main window.
  virtual int Ask(const char* text, const char* caption, UINT flags, HWND owner = nullptr) = 0;

 protected:
  ~IUserPrompt() = default;
};
