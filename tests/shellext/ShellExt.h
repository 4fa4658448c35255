// Helpers of the shell-extension tests: registering the DLLs with regsvr32, the band host and the
// context-menu host (tests/fixtures), and the registry of HKEY_CLASSES_ROOT.
#pragma once
#include <windows.h>
#include <string>
#include "BandHost.h"
#include "TestSupport.h"

namespace shx {

constexpr char kBandDll[] = "plDeskBand.dll";
constexpr char kMenuDll[] = "plCtxMenuHandler.dll";
constexpr char kBandClsid[] = "{16A5F61D-28A4-4BC3-8179-002BCE044340}";
constexpr char kMenuClsid[] = "{84BE307E-2A78-4B60-9B5F-41D95449B663}";
constexpr char kMenuLibid[] = "{654DC9BD-5F67-4267-A77C-C4E9FA07EA02}";

// regsvr32 /s [/u] on a DLL of the build; its exit code.
inline int Regsvr32(const char* dll, bool unregister = false) {
  std::string cmd = std::string("regsvr32 /s ") + (unregister ? "/u " : "") + "\"" + plt::BinPath(dll) + "\"";
  return plt::RunAndCapture(cmd, nullptr);
}

inline bool KeyExists(HKEY root, const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A string value (name null: the default value); "<missing>" when there is none.
inline std::string Value(HKEY root, const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  char text[MAX_PATH] = {};
  DWORD size = sizeof(text) - 1, type = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "<missing>";
}

// The two DLLs registered for the life of the object (as an installer leaves them).
struct Registered {
  Registered() { ok = Regsvr32(kBandDll) == 0 && Regsvr32(kMenuDll) == 0; }
  ~Registered() {
    Regsvr32(kMenuDll, true);
    Regsvr32(kBandDll, true);
  }
  bool ok;
};

// A bandhost.exe process; ended with the object.
class BandHost {
 public:
  explicit BandHost(const std::string& args = "") {
    proc_.Start("\"" + plt::BinPath(PLBH_EXE) + "\" " + args, false);
    plt::WaitUntil([&] { return (host_ = plfx::BandHostWindow(proc_.Pid())) != nullptr; }, 10000);
  }
  HWND Host() const { return host_; }
  HWND Band() const { return host_ ? reinterpret_cast<HWND>(plfx::Send(host_, "band")) : nullptr; }
  std::string Ask(const std::string& command) {
    std::string reply;
    if (host_) plfx::Send(host_, command, &reply);
    return reply;
  }
  plt::Process& Proc() { return proc_; }

 private:
  plt::Process proc_;
  HWND host_ = nullptr;
};

// Runs ctxhost.exe with args; its output (exit code in *code when given).
inline std::string CtxHost(const std::string& args, int* code = nullptr) {
  std::string out;
  int rc = plt::RunAndCapture("\"" + plt::BinPath("ctxhost.exe") + "\" " + args, &out);
  if (code) *code = rc;
  return out;
}

}  // namespace shx
