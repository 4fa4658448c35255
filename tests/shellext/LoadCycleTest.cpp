// Both servers load, make their objects, release them, answer DllCanUnloadNow with S_OK and are
// freed, a thousand times in one process, without leaking handles, GDI objects or thread-local
// storage indexes (a host that runs out of those aborts at its next library load).
#include <gtest/gtest.h>
#include <shlobj.h>
#include "ShellExt.h"

namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT(WINAPI*)();

// A site for the band: a parent window and a sink for focus changes.
class Site : public IOleWindow, public IInputObjectSite {
 public:
  explicit Site(HWND parent) : parent_(parent) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow)) *out = static_cast<IOleWindow*>(this);
    else if (IsEqualIID(riid, IID_IInputObjectSite)) *out = static_cast<IInputObjectSite*>(this);
    else return E_NOINTERFACE;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetWindow(HWND* w) override { *w = parent_; return S_OK; }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnFocusChangeIS(IUnknown*, BOOL) override { return S_OK; }

 private:
  HWND parent_;
};

CLSID Clsid(const char* text) {
  wchar_t wide[64];
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64);
  CLSID clsid{};
  CLSIDFromString(wide, &clsid);
  return clsid;
}

// One load: the class object, one object through it (a band is sited, shown, closed and
// unsited, which creates and destroys its window), release, DllCanUnloadNow, unload.
// Returns "" or what went wrong.
std::string OneCycle(const char* dll, const CLSID& clsid, REFIID iid, HWND parent) {
  HMODULE module = LoadLibraryA(plt::BinPath(dll).c_str());
  if (!module) return "load";
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  auto canUnload = reinterpret_cast<CanUnloadFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  std::string failure;
  IClassFactory* factory = nullptr;
  IUnknown* object = nullptr;
  if (!getClassObject || !canUnload || FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    failure = "class object";
  } else if (FAILED(factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object)))) {
    failure = "instance";
  } else {
    if (canUnload() != S_FALSE) failure = "unloadable while objects live";
    IObjectWithSite* withSite = nullptr;
    IDeskBand* band = nullptr;
    if (parent && SUCCEEDED(object->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
        SUCCEEDED(object->QueryInterface(IID_IDeskBand, reinterpret_cast<void**>(&band)))) {
      Site site(parent);
      if (FAILED(withSite->SetSite(static_cast<IOleWindow*>(&site)))) failure = "site";
      band->ShowDW(TRUE);
      band->CloseDW(0);
      withSite->SetSite(nullptr);
    }
    if (band) band->Release();
    if (withSite) withSite->Release();
    object->Release();
  }
  if (factory) factory->Release();
  if (failure.empty() && canUnload() != S_OK) failure = "DllCanUnloadNow after the last release";
  FreeLibrary(module);
  return failure;
}

struct Counts {
  DWORD handles = 0, gdi = 0, user = 0;
  static Counts Now() {
    Counts c;
    GetProcessHandleCount(GetCurrentProcess(), &c.handles);
    c.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    c.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    return c;
  }
};

TEST(LoadCycle, AThousandLoadsLeakNothingAndEachUnloads) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  HWND parent = CreateWindowExA(0, "STATIC", "band parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  struct Server {
    const char* dll;
    CLSID clsid;
    IID iid;
    HWND parent;
  } servers[] = {{shx::kBandDll, Clsid(shx::kBandClsid), IID_IDeskBand, parent},
                 {shx::kMenuDll, Clsid(shx::kMenuClsid), IID_IContextMenu, nullptr}};
  for (const Server& s : servers) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(OneCycle(s.dll, s.clsid, s.iid, s.parent), "") << s.dll << " warm-up " << i;
    Counts before = Counts::Now();
    for (int i = 0; i < 1000; ++i) {
      std::string failure = OneCycle(s.dll, s.clsid, s.iid, s.parent);
      ASSERT_EQ(failure, "") << s.dll << " cycle " << i;
    }
    Counts after = Counts::Now();
    // A few handles may come and go with Wine's own caches; a leak per load would show 1000.
    EXPECT_LE(after.handles, before.handles + 10) << s.dll << " kernel handles";
    EXPECT_LE(after.gdi, before.gdi + 10) << s.dll << " GDI objects";
    EXPECT_LE(after.user, before.user + 10) << s.dll << " user objects";
    DWORD tls = TlsAlloc();
    EXPECT_NE(tls, TLS_OUT_OF_INDEXES) << s.dll << " left thread-local storage indexes to the host";
    if (tls != TLS_OUT_OF_INDEXES) TlsFree(tls);
  }
  DestroyWindow(parent);
  CoUninitialize();
}

}  // namespace
