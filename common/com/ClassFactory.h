// The class factory of an in-process server, and DllGetClassObject over it. T is the COM class:
// default-constructible, reference count starting at 1, with a static `const CLSID& ClassId()`.
// Creating a factory applies the program's log settings to the module. Every method is guarded
// against hardware faults (E_FAIL).
#pragma once
#include <new>
#include "ComObject.h"
#include "SehGuard.h"

template <class T>
class CClassFactory final : public IClassFactory, public CComRefCount {
 public:
  explicit CClassFactory(const CLSID& clsid) : clsid_(clsid) { plcomApplyLogSettings(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    static const QiEntry table[] = {PLCOM_QI(CClassFactory, IClassFactory, IID_IClassFactory)};
    return PL_GUARD(HRESULT(E_FAIL), [&] { return plcomQueryTable(this, table, riid, out); });
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
      if (out) *out = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      if (!IsEqualCLSID(clsid_, T::ClassId())) return E_FAIL;
      T* object = new (std::nothrow) T();
      if (!object) return E_OUTOFMEMORY;
      HRESULT hr = object->QueryInterface(riid, out);
      object->Release();
      return hr;
    });
  }
  // Keeps the module loaded while locked.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) plcomLockModule();
    else plcomUnlockModule();
    return S_OK;
  }

 private:
  CLSID clsid_;
};

// DllGetClassObject of a server with the one class T.
template <class T>
HRESULT plcomGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, T::ClassId())) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CClassFactory<T>(clsid);
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, out);
    factory->Release();
    return hr;
  });
}
