// plDeskBand.dll: the in-process server of the pager desk band, with its self-registration
// (class, approved shell extension, desk-band component category) and its removal.
#include <windows.h>
#include <comcat.h>
#include <olectl.h>
#include <shlguid.h>
#include <string>
#include "ComRegistry.h"
#include "DeskBand.h"
#include "PagerWindow.h"
#include "ServerExports.h"
#include "plDebug.h"

namespace {

const char kApproved[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::string ClsidKey() { return "CLSID\\" + plcomGuidText(CDeskBand::ClassId()); }

bool IsNtFamily() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Adds (or removes) the class in the desk-band component category.
HRESULT SetDeskBandCategory(bool add) {
  // CoUninitialize is only called when this CoInitialize succeeded (S_FALSE included), keeping the
  // calls balanced.
  HRESULT init = CoInitialize(nullptr);
  ComPtr<ICatRegister> categories;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                categories.put_void());
  if (SUCCEEDED(hr)) {
    CATID category = CATID_DeskBand;
    hr = add ? categories->RegisterClassImplCategories(CDeskBand::ClassId(), 1, &category)
             : categories->UnRegisterClassImplCategories(CDeskBand::ClassId(), 1, &category);
  }
  // The category manager is released before COM is uninitialised.
  categories.reset();
  if (SUCCEEDED(init)) CoUninitialize();
  return hr;
}

// The shell keeps a cached list of the bands of the category; without it, it looks again.
void DropCategoryCache() {
  plcomDeleteKey(HKEY_CLASSES_ROOT, "Component Categories\\" + plcomGuidText(CATID_DeskBand) + "\\Enum");
}

}  // namespace

PLCOM_SERVER_EXPORTS(CDeskBand)

HRESULT WINAPI DllRegisterServer() {
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    const std::string clsid = plcomGuidText(CDeskBand::ClassId());
    const std::string key = ClsidKey();
    // The class's name, this module's path and the Apartment threading model are written; any
    // failed write reports SELFREG_E_CLASS.
    if (!plcomWriteValues({{HKEY_CLASSES_ROOT, key, nullptr, PLDB_NAME},
                           {HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, plcomModulePath()},
                           {HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Apartment"}}))
      return SELFREG_E_CLASS;
    // The approved-extensions value is written only on the NT platform family.
    if (IsNtFamily() && !plcomWriteValues({{HKEY_LOCAL_MACHINE, kApproved, clsid.c_str(), PLDB_NAME}}))
      return SELFREG_E_CLASS;
    if (FAILED(SetDeskBandCategory(true))) return SELFREG_E_CLASS;
    // The cache is dropped after the category changes, so the shell rebuilds its band list.
    DropCategoryCache();
    return S_OK;
  });
}

HRESULT WINAPI DllUnregisterServer() {
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    // Every removal step runs even after an earlier one failed. Each call stands before && ok so
    // it is never short-circuited, and one failure makes the result SELFREG_E_CLASS.
    bool ok = SUCCEEDED(SetDeskBandCategory(false));
    DropCategoryCache();
    ok = plcomDeleteValue(HKEY_LOCAL_MACHINE, kApproved, plcomGuidText(CDeskBand::ClassId()).c_str()) && ok;
    ok = plcomDeleteKey(HKEY_CLASSES_ROOT, ClsidKey()) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
  });
}
