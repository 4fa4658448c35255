// The exports every in-process server of ours shares: DllMain (keeps the module mapped, see
// plcomPinModule), DllGetClassObject for its one class, DllCanUnloadNow from the live-object count.
// Each server writes PLCOM_SERVER_EXPORTS(ItsClass) once, and its own DllRegisterServer and
// DllUnregisterServer (all four names go in its .def file).
#pragma once
#include "ClassFactory.h"

extern "C" {
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out);
HRESULT WINAPI DllCanUnloadNow();
HRESULT WINAPI DllRegisterServer();
HRESULT WINAPI DllUnregisterServer();
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*);
}

#define PLCOM_SERVER_EXPORTS(Class)                                                     \
  BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {                                 \
    if (reason == DLL_PROCESS_ATTACH) plcomPinModule();                                 \
    return TRUE;                                                                        \
  }                                                                                     \
  HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {           \
    return plcomGetClassObject<Class>(clsid, riid, out);                                \
  }                                                                                     \
  HRESULT WINAPI DllCanUnloadNow() { return plcomCanUnloadNow(); }
