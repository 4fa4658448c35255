// Test access to plHooks.dll from outside its exports: its ".shared" section as mapped in this
// process, and which processes have the library mapped.
#pragma once
#include "plhShared.h"
#include <windows.h>
#include <string>

namespace plt {

// The shared section of the loaded plHooks.dll, or null; *characteristics gets its section flags.
PlhShared* SharedSection(DWORD* characteristics = nullptr);
// TRUE when process pid has a module of that file name (case-insensitive) loaded.
bool ProcessHasModule(DWORD pid, const char* moduleName);
// Id of another process that has the module loaded, or 0.
DWORD OtherProcessWithModule(const char* moduleName);
// Value of the line "key value" in a probe's output ("" when missing).
std::string ProbeValue(const std::string& output, const std::string& key);

}  // namespace plt
