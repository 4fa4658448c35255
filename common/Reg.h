// CReg: one open registry key for the span of one operation (normally a local object). Every
// failure (missing value, wrong type or size, fault caught by the guard) is a plain FALSE and
// leaves the caller's out values untouched; nothing is reported to the user. Any thread may use its
// own objects; there is no shared state.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CReg {
 public:
  // What Open does when the key does not exist.
  enum class Missing { Create, Fail };

  // Longest string ReadString accepts, in characters.
  static constexpr DWORD kMaxString = 1024;

  explicit CReg(const char* path, HKEY root = HKEY_CURRENT_USER, REGSAM access = KEY_ALL_ACCESS,
                Missing missing = Missing::Create);
  explicit CReg(const std::string& path, HKEY root = HKEY_CURRENT_USER, REGSAM access = KEY_ALL_ACCESS,
                Missing missing = Missing::Create)
      : CReg(path.c_str(), root, access, missing) {}
  CReg(const CReg&) = delete;
  CReg& operator=(const CReg&) = delete;
  ~CReg();

  // Opens path under root into *key; a missing key is created (Missing::Create) and the result is
  // then 0 whatever the create returned. Otherwise returns RegOpenKeyExA's result (0 = success).
  LONG Open(const char* path, HKEY root, HKEY* key, REGSAM access, Missing missing = Missing::Create);

  HKEY key() const { return key_; }
  bool IsOpen() const { return key_ != nullptr; }
  const std::string& path() const { return path_; }

  // RegQueryValueExA; on failure *type (when given) is 0.
  BOOL QueryValue(const char* name, void* buffer, DWORD* size, DWORD* type = nullptr);

  // A REG_DWORD of exactly 4 bytes; *value is untouched on failure, so callers preset defaults.
  BOOL ReadDword(const char* name, DWORD& value);
  BOOL ReadDword(const char* name, int& value);
  BOOL ReadDword(const char* name, unsigned& value);

  // A REG_SZ or REG_EXPAND_SZ of at most kMaxString characters (a terminator is not required). An empty
  // value succeeds but leaves `value` unchanged. *type (when given) receives the value's type.
  BOOL ReadString(const char* name, std::string& value, DWORD* type = nullptr);

  // A value of the given type and exactly `size` bytes; `data` is untouched on failure.
  BOOL ReadBinary(const char* name, void* data, DWORD size, DWORD type = REG_BINARY);

  BOOL SetValue(const char* name, const void* data, DWORD size, DWORD type);
  // Stores `length` bytes of text, or strlen(text) when length is 0: no terminator is stored.
  BOOL WriteString(const char* name, const char* text, DWORD length = 0, DWORD type = REG_SZ);
  BOOL WriteString(const char* name, const std::string& text, DWORD type = REG_SZ);
  BOOL WriteDword(const char* name, DWORD value);
  BOOL DeleteValue(const char* name);

  // Appends the names of all REG_BINARY values of the key.
  BOOL EnumBinaryValueNames(std::vector<std::string>& names);
  // Deletes every REG_BINARY value; TRUE when all of them went.
  BOOL DeleteBinaryValues();
  // Deletes the subkey `name` of this key with everything below it, deepest first; TRUE when the
  // subkey itself was deleted.
  BOOL DeleteSubKeyTree(const char* name);

 private:
  std::string path_;
  HKEY root_;
  HKEY key_ = nullptr;
};
