/*
 * Keeps the module's count of live objects and locks with interlocked operations, pins the module
 * in memory, answers QueryInterface by walking a table of interface offsets, and hands the log
 * file and level from the settings key to the module's log. Objects and factories raise and lower
 * the count; DllCanUnloadNow reads it.
 */
#include "ComObject.h"
#include <string>
#include "Reg.h"
#include "plDebug.h"
#include "plWire.h"

namespace {
LONG g_liveObjects = 0;
}

void plcomLockModule() { InterlockedIncrement(&g_liveObjects); }
void plcomUnlockModule() { InterlockedDecrement(&g_liveObjects); }
// Compare-exchange of 0 with 0 changes nothing and returns the current value, which makes this an
// atomic read.
LONG plcomLiveObjects() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }
void plcomPinModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&plcomPinModule), &module);
}

HRESULT plcomCanUnloadNow() { return plcomLiveObjects() == 0 ? S_OK : S_FALSE; }

HRESULT plcomQueryTable(void* object, const QiEntry* table, size_t count, REFIID riid, void** out,
                        const char** matched) {
  if (matched) *matched = nullptr;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object || count == 0) return E_NOINTERFACE;
  for (size_t i = 0; i < count; ++i) {
    // Entry 0 also answers IID_IUnknown, so an IUnknown query always returns the part of the first
    // entry, whichever interface it started from.
    if (i == 0 ? (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, *table[0].iid)) : IsEqualIID(riid, *table[i].iid)) {
      auto* part = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + table[i].offset);
      part->AddRef();
      *out = part;
      if (matched) *matched = IsEqualIID(riid, IID_IUnknown) ? "IID_IUnknown" : table[i].name;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

void plcomApplyLogSettings() {
  CReg settings(PL_REG_SETTINGS, HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
  if (!settings.IsOpen()) return;
  std::string file;
  // A path of MAX_PATH characters or more is ignored.
  if (settings.ReadString("DebugFile", file) && file.size() < MAX_PATH) pldSetDebugFile(file.c_str());
  DWORD level = 0;
  if (settings.ReadDword("DebugLevel", level)) pldSetDebugLevel(level);
}
