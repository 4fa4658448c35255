/*
 * Writes and removes the registry entries of a server with plain Win32 registry calls, builds the
 * braced text of a GUID, and finds the module's own handle and path from the address of a function
 * inside it. Each helper opens and closes its own keys and reports only success or failure.
 */
#include "ComRegistry.h"
#include <objbase.h>
#include "Reg.h"

std::string plcomGuidText(REFGUID guid) {
  // 38 characters (32 hex digits, four dashes and two braces) plus the terminating null.
  char text[40];
  wsprintfA(text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
            guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
            guid.Data4[6], guid.Data4[7]);
  return text;
}

HMODULE plcomModuleHandle() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&plcomModuleHandle), &module);
  return module;
}

std::string plcomModulePath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(plcomModuleHandle(), path, sizeof(path));
  // A result equal to the buffer size means the path was cut, so an empty string is returned then.
  return n > 0 && n < sizeof(path) ? std::string(path, n) : std::string();
}

bool plcomWriteValues(const std::vector<RegValue>& values) {
  for (const auto& v : values) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(v.root, v.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return false;
    if (!v.name && v.data.empty()) {
      RegCloseKey(key);
      continue;
    }
    // The size counts the terminating null, which REG_SZ data carries.
    LONG rc = RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.data.c_str()),
                             DWORD(v.data.size() + 1));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
  }
  return true;
}

bool plcomDeleteKey(HKEY root, const std::string& key) {
  size_t cut = key.rfind('\\');
  // For Software\Classes\X the parent is Software\Classes and the leaf X; the leaf is deleted from
  // inside its parent.
  std::string parent = cut == std::string::npos ? std::string() : key.substr(0, cut);
  std::string leaf = cut == std::string::npos ? key : key.substr(cut + 1);
  HKEY probe = nullptr;
  // Only a missing key counts as already gone; any other open error still goes on to the delete.
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &probe) == ERROR_FILE_NOT_FOUND) return true;
  if (probe) RegCloseKey(probe);
  CReg owner(parent.c_str(), root, KEY_ALL_ACCESS, CReg::Missing::Fail);
  return owner.IsOpen() && owner.DeleteSubKeyTree(leaf.c_str());
}

bool plcomDeleteValue(HKEY root, const std::string& key, const char* name) {
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &k);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  rc = RegDeleteValueA(k, name);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::string plcomFirstMissingKey(HKEY root, const std::string& key) {
  // For A\B\C it tries A, then A\B, then A\B\C; searching from end + 1 skips the backslash just
  // found.
  for (size_t end = 0; end != std::string::npos;) {
    end = key.find('\\', end + 1);
    std::string part = key.substr(0, end);
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, part.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return part;
    RegCloseKey(k);
  }
  return std::string();
}

bool plcomTreeHasValues(HKEY root, const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  bool found = values > 0;
  // Key names are at most 255 characters; a subkey that cannot be enumerated is skipped.
  char name[256];
  // Depth first, stopping at the first value found.
  for (DWORD i = 0; !found && i < subkeys; ++i) {
    DWORD size = sizeof(name);
    if (RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      found = plcomTreeHasValues(root, key + "\\" + name);
  }
  RegCloseKey(k);
  return found;
}
