#include "ComRegistry.h"
#include <objbase.h>
#include "Reg.h"

std::string plcomGuidText(REFGUID guid) {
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
    LONG rc = RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.data.c_str()),
                             DWORD(v.data.size() + 1));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
  }
  return true;
}

bool plcomDeleteKey(HKEY root, const std::string& key) {
  size_t cut = key.rfind('\\');
  std::string parent = cut == std::string::npos ? std::string() : key.substr(0, cut);
  std::string leaf = cut == std::string::npos ? key : key.substr(cut + 1);
  HKEY probe = nullptr;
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

bool plcomDeleteKeyAndEmptyParents(HKEY root, const std::string& key, const std::string& stop) {
  if (!plcomDeleteKey(root, key)) return false;
  std::string path = key;
  for (size_t cut; (cut = path.rfind('\\')) != std::string::npos;) {
    path.resize(cut);
    if (path == stop) break;
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) break;
    DWORD subkeys = 1, values = 1;
    RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(k);
    if (subkeys || values || RegDeleteKeyA(root, path.c_str()) != ERROR_SUCCESS) break;
  }
  return true;
}
