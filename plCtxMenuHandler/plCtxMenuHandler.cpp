// plCtxMenuHandler.dll: the in-process server of the desktop-icon context-menu handler, with its
// self-registration. The registration table below is the module's registry script: the same
// entries are written by DllRegisterServer and removed by DllUnregisterServer.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>
#include <string>
#include <vector>
#include "ComRegistry.h"
#include "Reg.h"
#include "CtxMenuHandler.h"
#include "CtxMenuIds.h"
#include "ServerExports.h"
#include "plDebug.h"

namespace {

// The shell classes whose context menus get the submenu.
const char* const kMenuClasses[] = {"*", "lnkfile", "folder", "InternetShortcut", "xnkfile", "Directory\\Background"};

// The class id key under HKEY_CLASSES_ROOT, which also holds the list of created shell keys.
std::string ClsidKey() { return "CLSID\\" + plcomGuidText(kClsidCtxMenuHandler); }
std::string HandlerKey(const char* shellClass) {
  return std::string(shellClass) + "\\ShellEx\\ContextMenuHandlers\\" PLCTX_HANDLER_NAME;
}

// The shell classes' keys that registration had to create (listed under the class id, so that
// unregistering removes them again and leaves the shell's own keys alone), separated by '|'.
const char kCreatedKeys[] = "CreatedShellKeys";

// Keeps plcomFirstMissingKey's result for each class unless it is empty or the handler key itself,
// which unregistering deletes by name anyway. Each entry ends with '|'.
std::string MissingShellKeys() {
  std::string created;
  for (const char* shellClass : kMenuClasses) {
    std::string missing = plcomFirstMissingKey(HKEY_CLASSES_ROOT, HandlerKey(shellClass));
    if (!missing.empty() && missing != HandlerKey(shellClass)) created += missing + "|";
  }
  return created;
}

// Removes what registration created, unless something else has put values there since.
bool DeleteCreatedShellKeys() {
  std::string created;
  {
    // If the class id key is missing, the list stays empty and nothing is deleted.
    CReg key(ClsidKey(), HKEY_CLASSES_ROOT, KEY_READ, CReg::Missing::Fail);
    if (key.IsOpen()) key.ReadString(kCreatedKeys, created);
  }
  bool ok = true;
  // Only '|'-terminated parts are taken; text after the last '|' is ignored.
  for (size_t start = 0, end; (end = created.find('|', start)) != std::string::npos; start = end + 1) {
    std::string part = created.substr(start, end - start);
    // A failed deletion is recorded, but the loop carries on with the rest.
    if (!part.empty() && !plcomTreeHasValues(HKEY_CLASSES_ROOT, part)) ok = plcomDeleteKey(HKEY_CLASSES_ROOT, part) && ok;
  }
  return ok;
}

// Every value written on registration; a value name of nullptr writes the key's default value.
std::vector<RegValue> Script() {
  const std::string clsid = plcomGuidText(kClsidCtxMenuHandler);
  const std::string key = ClsidKey();
  std::vector<RegValue> values = {
      {HKEY_CLASSES_ROOT, PLCTX_PROGID, nullptr, PLCTX_DESCRIPTION},
      {HKEY_CLASSES_ROOT, PLCTX_PROGID "\\CLSID", nullptr, clsid},
      {HKEY_CLASSES_ROOT, PLCTX_PROGID_INDEPENDENT, nullptr, PLCTX_DESCRIPTION},
      {HKEY_CLASSES_ROOT, PLCTX_PROGID_INDEPENDENT "\\CLSID", nullptr, clsid},
      {HKEY_CLASSES_ROOT, PLCTX_PROGID_INDEPENDENT "\\CurVer", nullptr, PLCTX_PROGID},
      {HKEY_CLASSES_ROOT, key, nullptr, PLCTX_DESCRIPTION},
      {HKEY_CLASSES_ROOT, key + "\\ProgID", nullptr, PLCTX_PROGID},
      {HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID", nullptr, PLCTX_PROGID_INDEPENDENT},
      {HKEY_CLASSES_ROOT, key + "\\Programmable", nullptr, ""},
      {HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, plcomModulePath()},
      {HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {HKEY_CLASSES_ROOT, key + "\\TypeLib", nullptr, plcomGuidText(kLibidCtxMenuHandler)},
  };
  // Each shell class gets a handler key whose default value is the class id.
  for (const char* shellClass : kMenuClasses) values.push_back({HKEY_CLASSES_ROOT, HandlerKey(shellClass), nullptr, clsid});
  return values;
}

HRESULT RegisterTypeLibrary() {
  std::string path = plcomModulePath();
  std::wstring wide(path.begin(), path.end());
  ITypeLib* library = nullptr;
  // Loaded with REGKIND_NONE so that RegisterTypeLib registers it explicitly with the module path.
  HRESULT hr = LoadTypeLibEx(wide.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, &wide[0], nullptr);
  library->Release();
  return hr;
}

}  // namespace

// The server's exports for CCtxMenuHandler.
PLCOM_SERVER_EXPORTS(CCtxMenuHandler)

HRESULT WINAPI DllRegisterServer() {
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    const std::string created = MissingShellKeys();
    // The missing keys are found before Script() is written, since writing creates them.
    if (!plcomWriteValues(Script()) ||
        (!created.empty() && !plcomWriteValues({{HKEY_CLASSES_ROOT, ClsidKey(), kCreatedKeys, created}}))) {
      pldLog(1, "DllRegisterServer: Failed to write the registry entries");
      return SELFREG_E_CLASS;
    }
    HRESULT hr = RegisterTypeLibrary();
    if (FAILED(hr)) {
      pldLog(1, "DllRegisterServer: Failed to register the type library (%08lX)", hr);
      return SELFREG_E_TYPELIB;
    }
    return S_OK;
  });
}

HRESULT WINAPI DllUnregisterServer() {
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    bool ok = true;
    // A library that is not registered, or whose registry cannot be reached, does not count as a
    // failure.
    HRESULT hr = UnRegisterTypeLib(kLibidCtxMenuHandler, 1, 0, LOCALE_NEUTRAL, SYS_WIN32);
    if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED) ok = false;
    // Handler keys go first: each holds the class id value, which would otherwise make its created
    // parent key look in use.
    for (const char* shellClass : kMenuClasses) ok = plcomDeleteKey(HKEY_CLASSES_ROOT, HandlerKey(shellClass)) && ok;
    ok = DeleteCreatedShellKeys() && ok;
    for (const char* key : {PLCTX_PROGID, PLCTX_PROGID_INDEPENDENT}) ok = plcomDeleteKey(HKEY_CLASSES_ROOT, key) && ok;
    // The class id key is removed last, because DeleteCreatedShellKeys reads its list from it.
    ok = plcomDeleteKey(HKEY_CLASSES_ROOT, ClsidKey()) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
  });
}
