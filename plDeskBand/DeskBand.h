// CDeskBand: the pager as a desk band of the taskbar. The shell creates it through the class
// factory, gives it a site (which creates the pager window), shows it, asks for its size and
// finally closes and releases it. Every method runs on the taskbar's thread and is guarded
// against hardware faults (E_FAIL).
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <memory>
#include "ComObject.h"
#include "PagerWindow.h"
#include "framework/Handles.h"

#define PLDB_NAME "Plurana Virtual Desktops"

class CDeskBand final : public IDeskBand,
                        public IInputObject,
                        public IObjectWithSite,
                        public IPersistStream,
                        public IContextMenu,
                        public CComRefCount {
 public:
  static const CLSID& ClassId();

  CDeskBand() = default;
  ~CDeskBand() override;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  // IOleWindow
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IDockingWindow
  STDMETHODIMP ShowDW(BOOL show) override;
  STDMETHODIMP CloseDW(DWORD reserved) override;
  STDMETHODIMP ResizeBorderDW(LPCRECT, IUnknown*, BOOL) override;
  // IDeskBand
  STDMETHODIMP GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;
  // IInputObject
  STDMETHODIMP UIActivateIO(BOOL activate, MSG* msg) override;
  STDMETHODIMP HasFocusIO() override { return hasFocus_ ? S_OK : S_FALSE; }
  STDMETHODIMP TranslateAcceleratorIO(MSG*) override { return S_FALSE; }
  // IObjectWithSite
  STDMETHODIMP SetSite(IUnknown* site) override;
  STDMETHODIMP GetSite(REFIID riid, void** out) override;
  // IPersistStream
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return S_OK; }
  STDMETHODIMP Save(IStream*, BOOL) override { return S_OK; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // IContextMenu
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override;
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  STDMETHODIMP GetCommandString(UINT_PTR offset, UINT flags, UINT* reserved, LPSTR buffer, UINT size) override;

 private:
  HRESULT DoSetSite(IUnknown* site);
  void OnFocus(bool focus);
  HWND Window() const { return window_ ? window_->hwnd() : nullptr; }

  std::unique_ptr<CPagerWindow> window_;
  HWND parent_ = nullptr;
  ComPtr<IInputObjectSite> site_;
  ComPtr<IDockingWindowFrame> frame_;
  DWORD bandId_ = 0;
  DWORD viewMode_ = 0;
  bool hasFocus_ = false;
};
