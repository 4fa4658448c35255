// Registry helpers of DllRegisterServer / DllUnregisterServer: the registry text of a GUID, the
// module's own path, and a table of keys and values written or removed in one go. Failures are
// plain false (nothing is shown to the user).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string plcomGuidText(REFGUID guid);
// Full path of the module that contains this code (the server DLL, not the host program).
std::string plcomModulePath();
HMODULE plcomModuleHandle();

// One value to write: name null is the key's default value; a null name with empty data only
// creates the key.
struct RegValue {
  HKEY root;
  std::string key;
  const char* name;
  std::string data;
};
// Creates each key (KEY_WRITE) and sets its string value, in order; stops at the first failure.
bool plcomWriteValues(const std::vector<RegValue>& values);
// Deletes the key with everything below it; true when it is gone (also when it never existed).
bool plcomDeleteKey(HKEY root, const std::string& key);
// Deletes one value; true when it is gone.
bool plcomDeleteValue(HKEY root, const std::string& key, const char* name);
// The shortest leading part of key ("A", "A\B", ...) that does not exist yet; "" when key exists.
std::string plcomFirstMissingKey(HKEY root, const std::string& key);
// True when the key or any key below it holds a value.
bool plcomTreeHasValues(HKEY root, const std::string& key);
