/*
 * Wraps one registry key that is opened at construction and closed at destruction, with typed
 * reads and writes that each fail as a plain FALSE. Reads go through QueryValue, which checks that
 * the key is open and reports the type. ReadBinary and ReadString add type and size checks on a
 * local buffer, so the caller's value changes only on success. Writes go through SetValue. Binary
 * values are deleted by collecting their names first, and subkey trees are removed by a recursive
 * helper. Many methods run under PL_GUARD, so a fault inside them becomes FALSE.
 */
#include "Reg.h"
#include "SehGuard.h"
#include <string.h>

CReg::CReg(const char* path, HKEY root, REGSAM access, Missing missing) : path_(path ? path : ""), root_(root) {
  // The path is stored in path_ first, so a null path becomes an empty string and Open reads the
  // member's storage.
  Open(path_.c_str(), root_, &key_, access, missing);
}

CReg::~CReg() {
  if (key_) RegCloseKey(key_);
}

LONG CReg::Open(const char* path, HKEY root, HKEY* key, REGSAM access, Missing missing) {
  // A fault inside returns 1, which is not ERROR_SUCCESS.
  return PL_GUARD(LONG(1), [&]() -> LONG {
    *key = nullptr;
    LONG result = RegOpenKeyExA(root, path, 0, access, key);
    // Only a missing key is created; any other open error falls through and is returned as it is.
    if (result == ERROR_FILE_NOT_FOUND && missing == Missing::Create) {
      if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, nullptr) !=
          ERROR_SUCCESS)
        *key = nullptr;
      // Success is reported even when the create failed; key_ is then null, and every value or key
      // method that checks key_ returns FALSE.
      return ERROR_SUCCESS;
    }
    if (result != ERROR_SUCCESS) *key = nullptr;
    return result;
  });
}

BOOL CReg::QueryValue(const char* name, void* buffer, DWORD* size, DWORD* type) {
  DWORD t = 0;
  // The type is read into a local and passed out only on success, so a failed query never leaves a
  // stale type.
  BOOL ok = key_ && RegQueryValueExA(key_, name, nullptr, &t, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
  if (type) *type = ok ? t : 0;
  return ok;
}

BOOL CReg::ReadBinary(const char* name, void* data, DWORD size, DWORD type) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    // Values are read through a fixed 4096-byte stack buffer, so larger sizes are refused before
    // the query.
    if (size == 0 || size > 4096) return FALSE;
    BYTE buffer[4096];
    DWORD got = size, t = 0;
    // got starts as the wanted size. A larger stored value makes the query fail, and a smaller one
    // fails the got != size check, so a 2-byte REG_DWORD is refused.
    if (!QueryValue(name, buffer, &got, &t) || t != type || got != size) return FALSE;
    memcpy(data, buffer, size);
    return TRUE;
  });
}

BOOL CReg::ReadDword(const char* name, DWORD& value) { return ReadBinary(name, &value, sizeof(DWORD), REG_DWORD); }

BOOL CReg::ReadDword(const char* name, int& value) {
  DWORD v = 0;
  if (!ReadDword(name, v)) return FALSE;
  // The stored bits are reinterpreted, so 0xFFFFFFFF reads as -1.
  value = int(v);
  return TRUE;
}

BOOL CReg::ReadDword(const char* name, unsigned& value) {
  DWORD v = 0;
  if (!ReadDword(name, v)) return FALSE;
  value = unsigned(v);
  return TRUE;
}

BOOL CReg::ReadString(const char* name, std::string& value, DWORD* type) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    // Room for kMaxString characters and a terminator the registry may have stored, plus one zero
    // byte the query never fills, so a value stored without terminator still ends.
    char buffer[kMaxString + 2] = {};
    DWORD size = kMaxString + 1, t = 0;
    BOOL ok = QueryValue(name, buffer, &size, &t) && (t == REG_SZ || t == REG_EXPAND_SZ);
    if (type) *type = t;
    // An empty string leaves value as it was, so a default preset by the caller survives.
    if (ok && buffer[0]) value = buffer;
    return ok;
  });
}

BOOL CReg::SetValue(const char* name, const void* data, DWORD size, DWORD type) {
  return key_ && RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

BOOL CReg::WriteString(const char* name, const char* text, DWORD length, DWORD type) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    if (!text) return FALSE;
    return SetValue(name, text, length ? length : DWORD(strlen(text)), type);
  });
}

BOOL CReg::WriteString(const char* name, const std::string& text, DWORD type) {
  // Stores size() bytes without the terminator; an empty string stores zero bytes.
  return PL_GUARD(FALSE, [&]() -> BOOL { return SetValue(name, text.data(), DWORD(text.size()), type); });
}

BOOL CReg::WriteDword(const char* name, DWORD value) {
  return PL_GUARD(FALSE, [&]() -> BOOL { return SetValue(name, &value, sizeof(value), REG_DWORD); });
}

BOOL CReg::DeleteValue(const char* name) { return key_ && RegDeleteValueA(key_, name) == ERROR_SUCCESS; }

BOOL CReg::EnumBinaryValueNames(std::vector<std::string>& names) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    if (!key_) return FALSE;
    for (DWORD index = 0;; ++index) {
      char name[1024];
      // length goes in as the buffer size and comes back as the name's length without its
      // terminator, which emplace_back uses.
      DWORD length = sizeof(name), type = 0;
      LONG result = RegEnumValueA(key_, index, name, &length, nullptr, &type, nullptr, nullptr);
      if (result == ERROR_NO_MORE_ITEMS) return TRUE;
      // A name longer than the buffer is skipped, not truncated into a wrong name.
      if (result == ERROR_SUCCESS && type == REG_BINARY) names.emplace_back(name, length);
      else if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return FALSE;
    }
  });
}

BOOL CReg::DeleteBinaryValues() {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    std::vector<std::string> names;
    // Names are collected before anything is deleted, because deleting during enumeration would
    // shift the indexes.
    if (!EnumBinaryValueNames(names)) return FALSE;
    // A failed delete does not stop the loop; the result is FALSE if any single delete failed.
    BOOL all = TRUE;
    for (const std::string& n : names)
      if (!DeleteValue(n.c_str())) all = FALSE;
    return all;
  });
}

namespace {
// Deletes parent\name after all its subkeys, deepest first.
BOOL DeleteTree(HKEY parent, const char* name) {
  HKEY key = nullptr;
  // If the key cannot be opened, its children are not visited, and the final delete fails whenever
  // subkeys remain.
  if (RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    // Always look at the first remaining child; one that cannot be deleted is stepped over.
    DWORD index = 0;
    for (;;) {
      char child[256];
      DWORD length = sizeof(child);
      // Any enumeration error ends the scan, including ERROR_NO_MORE_ITEMS.
      if (RegEnumKeyExA(key, index, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // A deleted child shifts the rest down, so index stays. A child that could not be deleted
      // stays in place and is stepped over by raising index, so the loop still ends.
      if (!DeleteTree(key, child)) ++index;
    }
    RegCloseKey(key);
  }
  // RegDeleteKeyA removes only a key without subkeys, so the result is FALSE when any child
  // remained.
  return RegDeleteKeyA(parent, name) == ERROR_SUCCESS;
}
}  // namespace

BOOL CReg::DeleteSubKeyTree(const char* name) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    // An empty name would mean this key itself.
    if (!key_ || !name || !*name) return FALSE;
    return DeleteTree(key_, name);
  });
}
