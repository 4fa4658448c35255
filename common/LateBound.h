// A function of a DLL that only a feature used now and then needs (a file dialog, an icon
// picker): the DLL is loaded on the first call instead of at the program's start, so that a
// resident program does not carry it, and it stays loaded once it is. Null when the DLL or the
// function is missing; name may be an ordinal (MAKEINTRESOURCEA).
#pragma once
#include <windows.h>

template <class Fn>
Fn LateBound(const char* dll, const char* name) {
  HMODULE module = GetModuleHandleA(dll);
  if (!module) module = LoadLibraryA(dll);
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
