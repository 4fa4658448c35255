// CCtxMenuHandler: the shell's context-menu extension for desktop icons (and the desktop
// background). Initialize collects the display names of the selected desktop objects,
// QueryContextMenu adds the "Plurana" submenu, InvokeCommand hands the names to the running main
// program as properties of its message-handler window and posts one external code. Nothing here
// waits on the main program. Apartment-threaded: the shell's menu thread only; every method is
// guarded against hardware faults.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <string>
#include "ComObject.h"

// The part of a handler that another instance in the same process may fill: the shell can create
// two handlers for one selection, and only the first one shows the menu, holding both names.
// Its address is published in the main window's "QRW\PL\ContextMenuHandler" property.
struct CtxMenuShared {
  static constexpr DWORD kMarker = 0xD25D0;
  static constexpr DWORD kMaxNames = 255;
  DWORD marker;
  DWORD process;  // id of the process the handler lives in
  char names[kMaxNames][MAX_PATH];
  DWORD count;
  UINT firstId;
};

class CCtxMenuHandler final : public IShellExtInit, public IContextMenu, public CComRefCount {
 public:
  static const CLSID& ClassId();

  CCtxMenuHandler();
  ~CCtxMenuHandler() override;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  // IShellExtInit
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY key) override;
  // IContextMenu
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override;
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  STDMETHODIMP GetCommandString(UINT_PTR offset, UINT flags, UINT* reserved, LPSTR buffer, UINT size) override;

 private:
  HRESULT DoInitialize(PCIDLIST_ABSOLUTE folder, IDataObject* data);
  HRESULT CollectNames(IDataObject* data);
  HRESULT Register(HWND main);
  HRESULT SendNames(HWND main, UINT offset);
  void AddName(const char* name);

  CtxMenuShared shared_;
};
