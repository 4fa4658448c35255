// Building blocks of the in-process COM servers (the shell extensions): the module's count of live
// objects behind DllCanUnloadNow, a reference-counted object base that takes part in that count,
// QueryInterface answered from a table, and the log settings every server applies when it loads.
// Each DLL links its own copy, so the counts are per module. Any thread.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <cstddef>

// ---- Module lock count
void plcomLockModule();
void plcomUnlockModule();
LONG plcomLiveObjects();
// S_OK when no object of the module is alive, else S_FALSE (the answer of DllCanUnloadNow).
HRESULT plcomCanUnloadNow();

// Keeps the server mapped once loaded (call at DLL_PROCESS_ATTACH). The compiler's runtime takes
// thread-local storage indexes when the module is mapped and never gives them back when it is
// unmapped: a host that freed and reloaded the server on every use (the shell does, after
// DllCanUnloadNow) would run out of indexes after about a thousand loads and abort.
void plcomPinModule();

// ---- Reference counting: a count starting at 1 that holds one module lock while the object lives.
class CComRefCount {
 public:
  CComRefCount() { plcomLockModule(); }
  virtual ~CComRefCount() { plcomUnlockModule(); }
  CComRefCount(const CComRefCount&) = delete;
  CComRefCount& operator=(const CComRefCount&) = delete;

 protected:
  ULONG AddRefImpl() { return ULONG(InterlockedIncrement(&refs_)); }
  // Deletes the object when the count reaches 0.
  ULONG ReleaseImpl() {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

 private:
  LONG refs_ = 1;
};

// ---- QueryInterface from a table
struct QiEntry {
  const IID* iid;
  ptrdiff_t offset;  // of the interface's part inside the object
  const char* name;  // for the log
};
// The entry of interface Iface of class Class: PLCOM_QI(CDeskBand, IDeskBand, IID_IDeskBand).
#define PLCOM_QI(Class, Iface, iid)                                                            \
  QiEntry {                                                                                    \
    &(iid),                                                                                    \
        reinterpret_cast<char*>(static_cast<Iface*>(reinterpret_cast<Class*>(0x1000))) -      \
            reinterpret_cast<char*>(0x1000),                                                   \
        #iid                                                                                   \
  }
// Looks riid up in table (count entries); IID_IUnknown answers with the first entry. On success
// AddRefs the part through the found interface and stores it in *out; *matched (when given)
// receives the entry's name, or null when nothing matched.
HRESULT plcomQueryTable(void* object, const QiEntry* table, size_t count, REFIID riid, void** out,
                        const char** matched = nullptr);
template <size_t N>
HRESULT plcomQueryTable(void* object, const QiEntry (&table)[N], REFIID riid, void** out,
                        const char** matched = nullptr) {
  return plcomQueryTable(object, table, N, riid, out, matched);
}

// ---- Diagnostics of a server loaded into another program: DebugFile and DebugLevel from the
// program's settings key (created when missing), handed to the module's log.
void plcomApplyLogSettings();
