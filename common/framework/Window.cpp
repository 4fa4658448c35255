/*
 * Binds C++ objects to windows, dialogs and property pages: the object pointer travels in the
 * creation parameter, is stored in the window's user data when the first message carrying it
 * arrives, and each later message goes to the virtual OnMessage with faults and exceptions caught.
 * Work from other threads waits in a locked list keyed by window and runs when the window's thread
 * handles the posted message. Modeless dialogs are listed per thread for RunMessageLoop.
 */
#include "Window.h"
#include <commctrl.h>
#include <algorithm>
#include <exception>
#include <vector>
#include "Worker.h"
#include "../SehGuard.h"
#include "../plDebug.h"

namespace {

// PostToUi's work waits here, per window; the posted message only says "look". The message
// carries no pointer, so a stray one from another process runs nothing.
constexpr UINT kRunOnUiMessage = WM_APP + 0x3F00;
// One job of PostToUi and the window whose thread must run it.
struct PendingWork {
  HWND window;
  std::function<void()> work;
};
// One lock and one list shared by every thread and window of the module, built on first use.
CLock& PendingLock() {
  static CLock lock;
  return lock;
}
std::vector<PendingWork>& Pending() {
  static std::vector<PendingWork> pending;
  return pending;
}

// Takes the work waiting for `window`.
std::vector<std::function<void()>> TakePending(HWND window) {
  std::vector<std::function<void()>> taken;
  CLockGuard guard(PendingLock());
  auto& pending = Pending();
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->window == window) {
      taken.push_back(std::move(it->work));
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

// The thread's modeless dialogs, for IsDialogMessage.
thread_local std::vector<HWND> modelessDialogs;

// Calls handler() with faults and C++ exceptions caught and logged; `failed` on either.
template <class R, class F>
R Guarded(const char* kind, UINT msg, R failed, F&& handler) {
  // The try catches C++ exceptions and the guard hardware faults; either gives `failed` after a
  // log line.
  return PL_GUARD(failed, [&]() -> R {
    try {
      return handler();
    } catch (const std::exception& e) {
      pldLog(1, "%s: exception in the handler of message 0x%04X: %s", kind, msg, e.what());
    } catch (...) {
      pldLog(1, "%s: unknown exception in the handler of message 0x%04X", kind, msg);
    }
    return failed;
  });
}

}  // namespace

// The address of StaticProc lies in the module holding this code, so inside a DLL this is the
// DLL's handle, not the program's; the reference count is left unchanged, so nothing has to be
// freed.
HINSTANCE CWindow::ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&CWindow::StaticProc), &module);
  return module;
}

CWindow::~CWindow() {
  // With the link cleared StaticProc passes the remaining messages to DefWindowProc, so
  // OnFinalMessage is not called for a window destroyed here.
  if (hwnd_ && IsWindow(hwnd_)) {
    // The derived part is gone: the window's last messages must not reach it.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool CWindow::RegisterWindowClass(const char* className, UINT style, HICON icon) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  HINSTANCE inst = ModuleInstance();
  // A class already registered in this module is kept: the style and icon of later calls are
  // ignored.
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
  // this as the creation parameter reaches StaticProc with WM_NCCREATE, which links object and
  // window.
  return CreateWindowExA(exStyle, className, title, style, x, y, w, h, parent, menu, ModuleInstance(), this);
}

void CWindow::Destroy() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

// Callable from any thread. The job is queued before the post so it is there when the message is
// handled.
bool CWindow::PostToUi(std::function<void()> work) const {
  HWND window = hwnd_;
  if (!window || !work) return false;
  {
    CLockGuard guard(PendingLock());
    Pending().push_back({window, std::move(work)});
  }
  if (PostMessageA(window, kRunOnUiMessage, 0, 0)) return true;
  TakePending(window);  // a failed post leaves nothing behind (earlier work has its own message)
  return false;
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
  // All jobs of the window are taken at once: two PostToUi calls post two messages, the first runs
  // both jobs and the second finds none. Each job has its own guard, so a failing one does not
  // stop the rest.
  if (msg == kRunOnUiMessage && self) {
    for (auto& work : TakePending(hwnd)) Guarded("CWindow", msg, 0, [&] { work(); return 0; });
    return 0;
  }
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);  // WM_GETMINMAXINFO comes before WM_NCCREATE
  LRESULT result = Guarded("CWindow", msg, LRESULT(0), [&] { return self->OnMessage(msg, wp, lp); });
  // WM_NCDESTROY is the window's last message; OnFinalMessage comes after the object is unlinked,
  // and self is not touched after it.
  if (msg == WM_NCDESTROY) {
    TakePending(hwnd);  // dropped: the window is gone
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnFinalMessage();
  }
  return result;
}

int RunMessageLoop() {
  MSG msg;
  // GetMessage returns 0 for WM_QUIT and -1 on error; both end the loop, and the exit code is
  // WM_QUIT's wParam.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (CDialog::IsModelessDialogMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return int(msg.wParam);
}

CDialog::~CDialog() {
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrA(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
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
  HWND w = CreateDialogParamA(inst ? inst : CWindow::ModuleInstance(), MAKEINTRESOURCEA(resourceId), parent,
                              &CDialog::StaticProc, reinterpret_cast<LPARAM>(this));
  // Only the creating thread's loop offers messages to this dialog; Dispatch removes it at
  // WM_NCDESTROY.
  if (w) modelessDialogs.push_back(w);
  return w;
}

bool CDialog::IsModelessDialogMessage(MSG* msg) {
  // Only keyboard messages can need dialog navigation such as Tab or the arrow keys.
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
  for (HWND dialog : modelessDialogs)
    if (IsWindow(dialog) && IsDialogMessageA(dialog, msg)) return true;
  return false;
}

BOOL CDialog::OnCommand(WORD id, WORD, HWND) {
  // Enter and Esc reach here as IDOK and IDCANCEL and by default end the dialog with that id.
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

INT_PTR CDialog::Dispatch(CDialog* self, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get FALSE, the
  // default handling.
  if (msg == WM_INITDIALOG && self) {
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
  } else if (!self) {
    self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;
  INT_PTR result = Guarded("CDialog", msg, INT_PTR(FALSE), [&] { return self->OnMessage(msg, wp, lp); });
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
    modelessDialogs.erase(std::remove(modelessDialogs.begin(), modelessDialogs.end(), hwnd), modelessDialogs.end());
  }
  return result;
}

INT_PTR CALLBACK CDialog::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Dispatch(msg == WM_INITDIALOG ? reinterpret_cast<CDialog*>(lp) : nullptr, hwnd, msg, wp, lp);
}

PROPSHEETPAGEA CPropertyPage::Page(UINT resourceId, HINSTANCE inst) {
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof(page);
  page.hInstance = inst ? inst : CWindow::ModuleInstance();
  page.pszTemplate = MAKEINTRESOURCEA(resourceId);
  page.pfnDlgProc = &CPropertyPage::PageProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
  return page;
}

INT_PTR CPropertyPage::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // A dialog procedure's return only says whether it handled the message; the notification's own
  // result goes in DWLP_MSGRESULT.
  if (msg == WM_NOTIFY && lp) {
    SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, OnNotify(*reinterpret_cast<const NMHDR*>(lp)));
    return TRUE;
  }
  return CDialog::OnMessage(msg, wp, lp);
}

// A page's WM_INITDIALOG carries its PROPSHEETPAGE, whose lParam is the object.
INT_PTR CALLBACK CPropertyPage::PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CDialog* self = nullptr;
  if (msg == WM_INITDIALOG && lp) self = reinterpret_cast<CPropertyPage*>(reinterpret_cast<const PROPSHEETPAGEA*>(lp)->lParam);
  return Dispatch(self, hwnd, msg, wp, lp);
}

void AddListColumns(HWND list, const ListColumn* columns, int count) {
  for (int i = 0; i < count; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.fmt = columns[i].format;
    column.cx = columns[i].width;
    // Columns are inserted at index i in table order; the cast only meets the non-const field, the
    // text is only read.
    column.pszText = const_cast<char*>(columns[i].title);
    SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&column));
  }
}
