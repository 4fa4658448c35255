/*
 * Turns a password into its stored form, runs the modal dialog that checks typed text against that
 * form, and keeps each desktop's password state in the settings and on the main window.
 * TransformPassword indexes a keyed byte permutation, built once, and writes each result byte as
 * two hexadecimal digits. CPasswordDlg compares what the user types with the stored form until it
 * matches or the dialog is cancelled. CPLDeskPassword answers the check for a slot, stores new
 * stored forms and on-leave flags, and republishes that desktop's two window properties, but only
 * after Publish has supplied the main window.
 */
#include "PLDeskPassword.h"
#include <array>
#include "SehGuard.h"
#include "framework/Window.h"
#include "plDebug.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

constexpr size_t kKeyLength = sizeof(kPasswordKey) - 1;
static_assert(kKeyLength == 35, "the password key has 35 characters");
// This is the edit control's limit; the read buffer in OnCommand is one byte longer, for the
// terminator.
constexpr int kMaxTyped = 1023;

// A permutation of the 256 byte values, shuffled under the key.
const std::array<unsigned char, 256>& SubstitutionTable() {
  // Built once, on first use, as a function-local static. It starts from the identity, and one
  // pass swaps each slot i with a slot j that accumulates that slot's value and key byte i modulo
  // the key length, so the result stays a permutation of 0-255.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
      j = (j + t[i] + static_cast<unsigned char>(kPasswordKey[i % kKeyLength])) & 0xFF;
      std::swap(t[i], t[j]);
    }
    return t;
  }();
  return table;
}

class CPasswordDlg : public CDialog {
 public:
  CPasswordDlg(const std::string& title, const std::string& expected, const PasswordBoxFn& box)
      : title_(title), expected_(expected), box_(box) {}

 protected:
  BOOL OnInitDialog() override {
    SetWindowTextA(hwnd(), title_.c_str());
    HICON icon = LoadIconA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    SendMessageA(hwnd(), WM_SETICON, ICON_BIG, LPARAM(icon));
    SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, LPARAM(icon));
    SendDlgItemMessageA(hwnd(), IDC_PASSWORD_EDIT, EM_LIMITTEXT, kMaxTyped, 0);
    SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd());
    SetFocus(Item(IDC_PASSWORD_EDIT));
    return FALSE;  // the focus is set
  }

  BOOL OnCommand(WORD id, WORD code, HWND ctl) override {
    if (id != IDOK) return CDialog::OnCommand(id, code, ctl);
    // The typed text lives only in this stack buffer and is wiped right after the comparison,
    // whether or not it matched.
    char typed[kMaxTyped + 1] = {};
    GetDlgItemTextA(hwnd(), IDC_PASSWORD_EDIT, typed, sizeof(typed));
    bool match = PasswordMatches(typed, expected_);
    SecureZeroMemory(typed, sizeof(typed));
    if (match) {
      EndDialog(IDOK);
      return TRUE;
    }
    // A wrong text does not close the dialog. The message is shown only when a box function was
    // given, then the whole text is selected and focused so the user can type over it.
    if (box_) box_("Incorrect password", "Plurana - Incorrect password", MB_OK | MB_ICONINFORMATION, hwnd());
    HWND edit = Item(IDC_PASSWORD_EDIT);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return TRUE;
  }

 private:
  std::string title_;
  std::string expected_;
  // This is held by reference, so the function must outlive the dialog; it does, because
  // AskPassword's dialog exists only for the length of that call.
  const PasswordBoxFn& box_;
};

}  // namespace

std::string TransformPassword(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto& table = SubstitutionTable();
  std::string stored;
  stored.reserve(text.size() * 2);
  for (size_t n = 0; n < text.size(); ++n) {
    unsigned c = static_cast<unsigned char>(text[n]);
    unsigned k = static_cast<unsigned char>(kPasswordKey[n % kKeyLength]);
    // Both the position n and that position's key byte enter the table index, not the character
    // alone; a text of n characters always gives 2n digits.
    unsigned char b = table[(c + k + n) & 0xFF];
    stored += kHex[b >> 4];
    stored += kHex[b & 0x0F];
  }
  return stored;
}

bool PasswordMatches(const std::string& typed, const std::string& storedForm) {
  return TransformPassword(typed) == storedForm;
}

bool AskPassword(HWND owner, const std::string& title, const std::string& expected, const PasswordBoxFn& box) {
  CPasswordDlg dlg(title, expected, box);
  return dlg.DoModal(owner, IDD_PASSWORD) == IDOK;
}

bool CPLDeskPassword::HasPassword(int d) const {
  // An out-of-range slot counts as unprotected, so VerifyDesktopPassword lets it pass without a
  // dialog.
  return d >= 0 && d < PL_MAX_DESKTOPS && !settings_.desktops[d].password.empty();
}

bool CPLDeskPassword::VerifyDesktopPassword(int d, HWND owner) {
  pldLog(4, "Entered CPLMain::VerifyDesktopPassword(%d, %X)", d, unsigned(UINT_PTR(owner)));
  if (!HasPassword(d)) {
    pldLog(4, "Leaving CPLMain::VerifyDesktopPassword=TRUE");
    return true;
  }
  // The dialog runs under the guard with false as its fallback result, so a fault counts as a
  // refusal.
  bool ok = PL_GUARD(false, [&]() -> bool {
    char title[64];
    wsprintfA(title, "Plurana - Enter password for Desktop %d", d + 1);
    return AskPassword(owner, title, settings_.desktops[d].password, box_);
  });
  pldLog(4, "Leaving CPLMain::VerifyDesktopPassword=%d", int(ok));
  return ok;
}

// storedForm must already be transformed; it is stored as given, and "" removes the password.
void CPLDeskPassword::SetDesktopPassword(int d, const std::string& storedForm) {
  if (d < 0 || d >= PL_MAX_DESKTOPS) return;
  settings_.desktops[d].password = storedForm;
  PublishDesktop(d);
}

void CPLDeskPassword::SetPasswordOnLeave(int d, bool flag) {
  if (d < 0 || d >= PL_MAX_DESKTOPS) return;
  settings_.desktops[d].passwordOnLeave = flag;
  PublishDesktop(d);
}

void CPLDeskPassword::Publish(HWND mainWindow) {
  main_ = mainWindow;
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) PublishDesktop(d);
}

void CPLDeskPassword::PublishDesktop(int d) const {
  // Until Publish supplies the main window nothing is set; Publish then covers every desktop at
  // once.
  if (!main_) return;
  char name[64];
  wsprintfA(name, PL_PROP_PASSWORD_PROTECTED_FMT, d);
  // Each property holds 1 or 0 as its handle value, and its name is built from the 0-based desktop
  // number.
  SetPropA(main_, name, reinterpret_cast<HANDLE>(UINT_PTR(HasPassword(d) ? 1 : 0)));
  wsprintfA(name, PL_PROP_PASSWORD_ON_LEAVE_FMT, d);
  SetPropA(main_, name, reinterpret_cast<HANDLE>(UINT_PTR(settings_.desktops[d].passwordOnLeave ? 1 : 0)));
}
