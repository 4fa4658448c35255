/*
 * Provides a taskbar band whose content is a CPagerWindow created inside the site's window.
 * SetSite takes the parent window from the site, creates the pager window on the first call and
 * keeps the IInputObjectSite. Focus changes in the window reach that site through the callback
 * handed to the window. GetBandInfo sizes the band from the number of desktops and tells the
 * window when it is floating. CloseDW or the destructor destroys the window, and every interface
 * method runs inside PL_GUARD.
 */
#include "DeskBand.h"
#include <shlguid.h>
#include "PagerLayout.h"
#include "SehGuard.h"
#include "plDebug.h"

namespace {
// {16A5F61D-28A4-4BC3-8179-002BCE044340}
constexpr CLSID kClsidDeskBand = {0x16a5f61d, 0x28a4, 0x4bc3, {0x81, 0x79, 0x00, 0x2b, 0xce, 0x04, 0x43, 0x40}};

// The body runs inside PL_GUARD, which gives E_FAIL as its fallback value.
#define GUARDED(...) PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT { __VA_ARGS__ })
}  // namespace

const CLSID& CDeskBand::ClassId() { return kClsidDeskBand; }

CDeskBand::~CDeskBand() {
  // Covers the case where CloseDW was never called; this runs guarded because a destructor cannot
  // report a failure.
  PL_GUARD_VOID([&] { if (window_) window_->Destroy(); });
}

STDMETHODIMP CDeskBand::QueryInterface(REFIID riid, void** out) {
  static const QiEntry table[] = {
      PLCOM_QI(CDeskBand, IDeskBand, IID_IDeskBand),
      PLCOM_QI(CDeskBand, IDeskBand, IID_IOleWindow),
      PLCOM_QI(CDeskBand, IDeskBand, IID_IDockingWindow),
      PLCOM_QI(CDeskBand, IInputObject, IID_IInputObject),
      PLCOM_QI(CDeskBand, IObjectWithSite, IID_IObjectWithSite),
      PLCOM_QI(CDeskBand, IPersistStream, IID_IPersist),
      PLCOM_QI(CDeskBand, IPersistStream, IID_IPersistStream),
      PLCOM_QI(CDeskBand, IContextMenu, IID_IContextMenu),
  };
  // The table lookup also reports the matched interface's name, which is only logged.
  return GUARDED(
    const char* name = nullptr;
    HRESULT hr = plcomQueryTable(this, table, riid, out, &name);
    pldLog(5, "CDeskBand::QueryInterface: Called for %s", name ? name + 4 : "unknown interface");
    return hr;
  );
}

STDMETHODIMP CDeskBand::GetWindow(HWND* window) {
  return GUARDED(
    if (!window) return E_INVALIDARG;
    *window = Window();
    return S_OK;
  );
}

STDMETHODIMP CDeskBand::ShowDW(BOOL show) {
  return GUARDED(
    if (HWND w = Window()) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
    else pldLog(1, "CDeskBand::ShowDW: No window");
    return S_OK;
  );
}

// The window is hidden before it is destroyed, and reset so later calls find no window.
STDMETHODIMP CDeskBand::CloseDW(DWORD) {
  return GUARDED(
    ShowDW(FALSE);
    if (window_) window_->Destroy();
    window_.reset();
    return S_OK;
  );
}

STDMETHODIMP CDeskBand::ResizeBorderDW(LPCRECT, IUnknown*, BOOL) {
  pldLog(3, "CDeskBand::ResizeBorderDW: Not implemented!");
  return E_NOTIMPL;
}

STDMETHODIMP CDeskBand::GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) {
  return GUARDED(
    if (!info || IsBadWritePtr(info, sizeof(*info))) {
      pldLog(1, "CDeskBand::GetBandInfo: Bad DESKBANDINFO");
      return E_INVALIDARG;
    }
    bandId_ = bandId;
    viewMode_ = viewMode;
    const bool floating = (viewMode & DBIF_VIEWMODE_FLOATING) != 0;
    if (window_) {
      // When floating, the pager window is told and its floating host is closed.
      window_->SetFloating(floating);
      if (floating) window_->CloseFloatingHost("CDeskBand::GetBandInfo: Closing floated deskband");
    }
    const LONG width = pager::BandWidth(pager::DesktopsOf(pager::FindMain()));
    if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = POINTL{width, pager::kBandHeight};
    if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = POINTL{-1, -1};
    if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = POINTL{pager::kPaneWidth, pager::kBandHeight};
    if (info->dwMask & DBIM_ACTUAL) info->ptActual = POINTL{width, pager::kBandHeight};
    if (info->dwMask & DBIM_TITLE) {
      // The title is copied and then its mask bit is cleared so the taskbar draws none; clearing
      // DBIM_BKCOLOR likewise keeps the taskbar's own background. The width follows the desktop
      // count, while the height and integral step are fixed pager sizes.
      lstrcpynW(info->wszTitle, L"" PLDB_NAME, 256);
      info->dwMask &= ~DWORD(DBIM_TITLE);  // the band shows no title
    }
    if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = DBIMF_VARIABLEHEIGHT;
    info->dwMask &= ~DWORD(DBIM_BKCOLOR);
    return S_OK;
  );
}

STDMETHODIMP CDeskBand::UIActivateIO(BOOL activate, MSG*) {
  return GUARDED(
    if (activate && Window()) SetFocus(Window());
    return S_OK;
  );
}

void CDeskBand::OnFocus(bool focus) {
  hasFocus_ = focus;
  // The IDeskBand base is passed as the band's identity.
  if (site_) site_->OnFocusChangeIS(static_cast<IDeskBand*>(this), focus);
}

STDMETHODIMP CDeskBand::SetSite(IUnknown* site) {
  return GUARDED(return DoSetSite(site););
}

HRESULT CDeskBand::DoSetSite(IUnknown* site) {
  // The old interfaces are dropped first, so SetSite(nullptr) only releases them.
  site_.reset();
  frame_.reset();
  if (!site) return S_OK;
  ComPtr<IOleWindow> oleWindow;
  HWND parent = nullptr;
  if (FAILED(site->QueryInterface(IID_IOleWindow, oleWindow.put_void())) || !oleWindow ||
      FAILED(oleWindow->GetWindow(&parent)) || !parent) {
    pldLog(1, "CDeskBand::SetSite: Failed to retrieve parent window");
    return E_FAIL;
  }
  parent_ = parent;
  // The window is created on the first site only; later sites keep the same window.
  if (!window_) {
    // The callback captures this, and the band owns the window it is given to.
    auto window = std::make_unique<CPagerWindow>([this](bool focus) { OnFocus(focus); });
    if (!window->CreateIn(parent_)) {
      pldLog(1, "CDeskBand::SetSite: Failed to register/create window");
      return E_FAIL;
    }
    window_ = std::move(window);
  }
  if (FAILED(site->QueryInterface(IID_IInputObjectSite, site_.put_void())) || !site_) {
    pldLog(1, "CDeskBand::SetSite: Failed to retrieve IInputObjectSite");
    return E_FAIL;
  }
  // A missing docking frame is logged but does not fail.
  if (FAILED(site->QueryInterface(IID_IDockingWindowFrame, frame_.put_void())) || !frame_)
    pldLog(3, "CDeskBand::SetSite: Failed to retrieve IDockingWindowFrame");
  return S_OK;
}

STDMETHODIMP CDeskBand::GetSite(REFIID riid, void** out) {
  return GUARDED(
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return site_ ? site_->QueryInterface(riid, out) : E_FAIL;
  );
}

STDMETHODIMP CDeskBand::GetClassID(CLSID* clsid) {
  return GUARDED(
    if (!clsid) return E_INVALIDARG;
    *clsid = ClassId();
    return S_OK;
  );
}

STDMETHODIMP CDeskBand::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) {
  // A default-only query gets nothing; otherwise one item at first is added and the count 1 is
  // reported.
  return GUARDED(
    if (flags & CMF_DEFAULTONLY) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    InsertMenuA(menu, index, MF_BYPOSITION | MF_STRING, first, "&Desk Band Command");
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
  );
}

STDMETHODIMP CDeskBand::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  // Only offset 0, the single item, is handled.
  return GUARDED(
    if (!info || HIWORD(UINT_PTR(info->lpVerb)) != 0 || LOWORD(UINT_PTR(info->lpVerb)) != 0) return E_INVALIDARG;
    MessageBoxA(nullptr, "Command", "plDeskBand", MB_OK);
    return S_OK;
  );
}

STDMETHODIMP CDeskBand::GetCommandString(UINT_PTR offset, UINT flags, UINT*, LPSTR buffer, UINT size) {
  return GUARDED(
    if (offset != 0) return E_INVALIDARG;
    const char* text = nullptr;
    const wchar_t* wideText = nullptr;
    switch (flags & ~UINT(GCS_UNICODE)) {
      // GCS_UNICODE is masked off so ANSI and wide requests share a case; validation succeeds
      // without any buffer.
      case GCS_HELPTEXTA: text = "plDeskBand Command", wideText = L"plDeskBand Command"; break;
      case GCS_VERBA: text = "command", wideText = L"command"; break;
      case GCS_VALIDATEA: return S_OK;
      default: return E_INVALIDARG;
    }
    if (!buffer || size == 0) return E_INVALIDARG;
    if (flags & GCS_UNICODE) lstrcpynW(reinterpret_cast<LPWSTR>(buffer), wideText, int(size));
    else lstrcpynA(buffer, text, int(size));
    return S_OK;
  );
}
