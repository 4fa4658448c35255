#include "Window.h"
#include "../SehGuard.h"

HINSTANCE CWindow::ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&CWindow::StaticProc), &module);
  return module;
}

CWindow::~CWindow() { Destroy(); }

bool CWindow::RegisterClass(const char* className, UINT style, HICON icon) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  HINSTANCE inst = ModuleInstance();
  if (GetClassInfoExA(inst, className, &wc)) return true;
  wc.cbSize = sizeof(wc);
  wc.style = style;
  wc.lpfnWndProc = &CWindow::StaticProc;
  wc.hInstance = inst;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className;
  return RegisterClassExA(&wc) != 0;
}

HWND CWindow::Create(const char* className, const char* title, DWORD style, DWORD exStyle, HWND parent,
                     int x, int y, int w, int h, HMENU menu) {
  return CreateWindowExA(exStyle, className, title, style, x, y, w, h, parent, menu, ModuleInstance(), this);
}

void CWindow::Destroy() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

LRESULT CWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT CALLBACK CWindow::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CWindow* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    self = static_cast<CWindow*>(cs->lpCreateParams);
    if (self) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<CWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);  // WM_GETMINMAXINFO comes before WM_NCCREATE
  LRESULT result = PL_GUARD(LRESULT(0), [&]() -> LRESULT {
    try {
      return self->OnMessage(msg, wp, lp);
    } catch (...) {
      return 0;
    }
  });
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnFinalMessage();
  }
  return result;
}

CDialog::~CDialog() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

INT_PTR CDialog::DoModal(HWND parent, UINT resourceId, HINSTANCE inst) {
  return DialogBoxParamA(inst ? inst : CWindow::ModuleInstance(), MAKEINTRESOURCEA(resourceId), parent,
                         &CDialog::StaticProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CDialog::DoModalIndirect(HWND parent, const DLGTEMPLATE* tmpl, HINSTANCE inst) {
  return DialogBoxIndirectParamA(inst ? inst : CWindow::ModuleInstance(), tmpl, parent, &CDialog::StaticProc,
                                 reinterpret_cast<LPARAM>(this));
}

HWND CDialog::CreateModeless(HWND parent, UINT resourceId, HINSTANCE inst) {
  return CreateDialogParamA(inst ? inst : CWindow::ModuleInstance(), MAKEINTRESOURCEA(resourceId), parent,
                            &CDialog::StaticProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnCommand(WORD id, WORD, HWND) {
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(id);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: return OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
  }
  return FALSE;
}

INT_PTR CALLBACK CDialog::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CDialog* self = nullptr;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lp);
    if (self) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrA(hwnd, DWLP_USER, lp);
    }
  } else {
    self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;
  INT_PTR result = PL_GUARD(INT_PTR(FALSE), [&]() -> INT_PTR {
    try {
      return self->OnMessage(msg, wp, lp);
    } catch (...) {
      return FALSE;
    }
  });
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}
