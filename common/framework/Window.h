// Window and dialog bases: a static procedure forwards every message to the virtual OnMessage of
// the object captured on WM_NCCREATE / WM_INITDIALOG. No C++ exception and no hardware fault
// leaves a procedure; both are logged. A base destructor first detaches the object from a window
// that still exists (its last messages go to the default procedure), so a derived class that
// needs them destroys its window in its own destructor.
#pragma once
#include <windows.h>
#include <prsht.h>
#include <functional>

class CWindow {
 public:
  CWindow() = default;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;
  virtual ~CWindow();

  HWND hwnd() const { return hwnd_; }

  // Registers (once per class name) a window class whose procedure dispatches to CWindow objects,
  // in the module that contains this code.
  static bool RegisterWindowClass(const char* className, UINT style = 0, HICON icon = nullptr);
  HWND Create(const char* className, const char* title, DWORD style, DWORD exStyle = 0,
              HWND parent = nullptr, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
              int w = CW_USEDEFAULT, int h = CW_USEDEFAULT, HMENU menu = nullptr);
  void Destroy();

  static HINSTANCE ModuleInstance();  // the module this code is linked into

  // Runs `work` on this window's thread, from its message loop (any thread may call this). False
  // when it could not be posted (no window, queue full); work posted to a window that is
  // destroyed before it runs is dropped.
  bool PostToUi(std::function<void()> work) const;

 protected:
  // Returns the message's result; call Default() for default handling.
  virtual LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd_, msg, wp, lp); }
  virtual void OnFinalMessage() {}  // after WM_NCDESTROY; the handle is already detached

 private:
  static LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

// The thread's message loop: modeless dialogs of CDialog get their keyboard navigation
// (IsDialogMessage) before the message is translated and dispatched. Returns WM_QUIT's code.
int RunMessageLoop();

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
  // Modeless: the dialog takes part in RunMessageLoop's IsDialogMessage until it is destroyed.
  HWND CreateModeless(HWND parent, UINT resourceId, HINSTANCE inst = nullptr);
  // True when msg was a keyboard message of one of the thread's modeless dialogs and was handled.
  static bool IsModelessDialogMessage(MSG* msg);
  void EndDialog(INT_PTR result) { ::EndDialog(hwnd_, result); }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual BOOL OnCommand(WORD id, WORD code, HWND ctl);
  virtual INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  static INT_PTR Dispatch(CDialog* self, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  static INT_PTR CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

// A page of a property sheet over a dialog resource: Page() fills the PROPSHEETPAGE that carries
// this object to its procedure. The sheet owns the page window; the object must outlive it.
// OnNotify receives the sheet's WM_NOTIFY codes (PSN_APPLY, PSN_SETACTIVE, ...); its result is
// the DWLP_MSGRESULT of the message.
class CPropertyPage : public CDialog {
 public:
  PROPSHEETPAGEA Page(UINT resourceId, HINSTANCE inst = nullptr);

 protected:
  virtual LRESULT OnNotify(const NMHDR& header) { (void)header; return 0; }
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// A column of a report-style list view, and adding such columns in order.
struct ListColumn {
  const char* title;
  int format;  // LVCFMT_*
  int width;   // pixels
};
void AddListColumns(HWND list, const ListColumn* columns, int count);
