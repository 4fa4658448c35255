// Window base: a static window procedure forwards every message to the virtual OnMessage of the
// object captured on WM_NCCREATE. No C++ exception and no hardware fault leaves the procedure.
#pragma once
#include <windows.h>

class CWindow {
 public:
  CWindow() = default;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;
  virtual ~CWindow();

  HWND hwnd() const { return hwnd_; }

  // Registers (once per class name) a window class whose procedure dispatches to CWindow objects,
  // in the module that contains this code.
  static bool RegisterClass(const char* className, UINT style = 0, HICON icon = nullptr);
  HWND Create(const char* className, const char* title, DWORD style, DWORD exStyle = 0,
              HWND parent = nullptr, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
              int w = CW_USEDEFAULT, int h = CW_USEDEFAULT, HMENU menu = nullptr);
  void Destroy();

  static HINSTANCE ModuleInstance();  // the module this code is linked into

 protected:
  // Returns the message's result; call Default() for default handling.
  virtual LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd_, msg, wp, lp); }
  virtual void OnFinalMessage() {}  // after WM_NCDESTROY; the handle is already detached

 private:
  static LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

// Dialog base over a resource template or an in-memory template. OnMessage returns TRUE when it
// handled the message (the dialog-procedure convention); SetResult sets DWLP_MSGRESULT.
class CDialog {
 public:
  CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;
  virtual ~CDialog();

  HWND hwnd() const { return hwnd_; }
  INT_PTR DoModal(HWND parent, UINT resourceId, HINSTANCE inst = nullptr);
  INT_PTR DoModalIndirect(HWND parent, const DLGTEMPLATE* tmpl, HINSTANCE inst = nullptr);
  HWND CreateModeless(HWND parent, UINT resourceId, HINSTANCE inst = nullptr);
  void EndDialog(INT_PTR result) { ::EndDialog(hwnd_, result); }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual BOOL OnCommand(WORD id, WORD code, HWND ctl);
  virtual INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp);

 private:
  static INT_PTR CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};
