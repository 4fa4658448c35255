// The exports of plHooks.dll over the shared section: configuration setters and getters, start-up,
// hook installation, result hand-over and process/window helpers. Runs on the caller's thread (the
// main program's UI thread, or any thread of a hooked process); every routine that does more than
// read or store a field runs under the fault guard and reports failure as 0/FALSE/null.
#include "plHooks.h"
#include "ProcessChain.h"
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plDebug.h"
#include "plWire.h"
#include "plhState.h"
#include <string.h>
#include <tlhelp32.h>

PlhShared g_plh __attribute__((section(PLH_SHARED_SECTION), shared)) = {
    nullptr, nullptr, nullptr,  // hook handles
    TRUE,                       // m_bOrphanTracking
    TRUE,                       // m_bWindowExtension
    PL_MAX_DESKTOPS,            // m_nNumberOfDesktops
    0,                          // m_nCurrentDesktop
    {},                         // m_szDesktopTitle
    PLH_PLATFORM_UNKNOWN,       // m_nPlatform
    FALSE,                      // m_bEndSessionReported
    {}, {},                     // m_szModule, m_szCommandLine
    0,                          // m_uPLMessage
    nullptr, nullptr,           // m_hNotifyWindow, m_hToolBarWindow
    FALSE,                      // m_bHooking
    0,                          // m_dwPLProcessId
    FALSE,                      // m_bSwitching
    {},                         // m_ShowBatches
    {},                         // m_LoadedProcesses
    0,                          // m_nAnsweredRequest
    {},                         // m_MemoryBlock
};

HMODULE m_hModule = nullptr;
BOOL m_bInitialised = FALSE;

namespace {

static_assert(sizeof(g_plh.m_szDesktopTitle[0]) == PLH_TITLE_SIZE, "title slot");
static_assert(sizeof(g_plh.m_szModule) == PLH_PATH_SIZE && sizeof(g_plh.m_szCommandLine) == PLH_PATH_SIZE, "paths");
static_assert(sizeof(g_plh.m_MemoryBlock) == PLH_MEMORY_BLOCK_SIZE, "memory block");
static_assert(offsetof(PlhShared, m_MemoryBlock) + PLH_MEMORY_BLOCK_SIZE == sizeof(PlhShared), "block comes last");

// Entry point of a system DLL, resolved at run time.
template <class Fn>
Fn Resolve(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int PlatformFromVersion(const OSVERSIONINFOA& v) {
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (v.dwMinorVersion == 0) {
      pldLog(3, "PLHOOKS:plhInit: Windows 95");
      return PLH_PLATFORM_WIN95;
    }
    pldLog(3, "PLHOOKS:plhInit: Windows 98");
    return PLH_PLATFORM_WIN98;
  }
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (v.dwMajorVersion <= 4) {
      pldLog(3, "PLHOOKS:plhInit: Windows NT");
      return PLH_PLATFORM_NT4;
    }
    if (v.dwMinorVersion == 0) {
      pldLog(3, "PLHOOKS:plhInit: Windows 2000");
      return PLH_PLATFORM_WIN2000;
    }
    pldLog(3, "PLHOOKS:plhInit: Windows XP");
    return PLH_PLATFORM_XP;
  }
  return PLH_PLATFORM_UNKNOWN;
}

// Installs one hook unless it is installed already.
void InstallHook(HHOOK* handle, int type, HOOKPROC proc) {
  if (*handle) return;
  *handle = SetWindowsHookExA(type, proc, m_hModule, 0);
}

void RemoveHook(HHOOK* handle) {
  if (!*handle) return;
  UnhookWindowsHookEx(*handle);
  *handle = nullptr;
}

enum class ShortBuffer { GetsEmptyString, LeftUntouched };

// Hands a result buffer of the shared section to the caller and clears it. The text was written
// by another process: it is read up to the end of the field even without a terminator.
void HandOut(const char* name, char* field, char* buffer, unsigned size, ShortBuffer onShort) {
  pldLog(4, "Entered %s", name);
  if (size == 0 || IsBadWritePtr(buffer, size)) {
    pldLog(4, "Leaving %s (Bad buffer)", name);
    return;
  }
  size_t length = strnlen(field, PLH_PATH_SIZE);
  if (size < length + 1) {
    if (onShort == ShortBuffer::GetsEmptyString)
      buffer[0] = 0;
    else
      pldLog(1, "%s: Short buffer %d vs. %d", name, int(size), int(length));
  } else {
    memcpy(buffer, field, length);
    buffer[length] = 0;
  }
  memset(field, 0, PLH_PATH_SIZE);
  pldLog(4, "Leaving %s=%.*s", name, int(strnlen(buffer, size)), buffer);
}

DWORD ParentByNtQuery(DWORD pid) {
  struct BasicInformation {  // PROCESS_BASIC_INFORMATION
    LONG exitStatus;
    void* pebBase;
    ULONG_PTR affinityMask;
    LONG basePriority;
    ULONG_PTR uniqueProcessId;
    ULONG_PTR inheritedFromUniqueProcessId;
  };
  static_assert(sizeof(BasicInformation) == 24, "basic process information");
  typedef LONG(WINAPI * QueryFn)(HANDLE, int, void*, ULONG, ULONG*);
  pldLog(4, "Entered plhGetParentProcessId(%u) (NtQueryInformationProcess)", unsigned(pid));
  UniqueModule ntdll;
  UniqueHandle process;
  DWORD parent = PLD_GUARD(DWORD(0), [&]() -> DWORD {
    ntdll.reset(LoadLibraryA("ntdll.dll"));
    if (!ntdll) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Failed to load ntdll.dll)");
      return 0;
    }
    auto query = Resolve<QueryFn>(ntdll.get(), "NtQueryInformationProcess");
    if (!query) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Failed to find NtQueryInformationProcess)");
      return 0;
    }
    process.reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Failed to open process, error=%u)", unsigned(GetLastError()));
      return 0;
    }
    BasicInformation info{};
    LONG status = query(process.get(), 0, &info, sizeof(info), nullptr);
    if (status < 0) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Query failed, status=%08X)", unsigned(status));
      return 0;
    }
    pldLog(4, "Leaving plhGetParentProcessId=%u", unsigned(info.inheritedFromUniqueProcessId));
    return DWORD(info.inheritedFromUniqueProcessId);
  });
  return parent;
}

DWORD ParentByToolhelp(DWORD pid) {
  static_assert(sizeof(PROCESSENTRY32) == 296, "process entry");
  typedef HANDLE(WINAPI * SnapshotFn)(DWORD, DWORD);
  typedef BOOL(WINAPI * WalkFn)(HANDLE, PROCESSENTRY32*);
  pldLog(4, "Entered plhGetParentProcessId(%u) (Toolhelp)", unsigned(pid));
  UniqueModule kernel32;
  UniqueFile snapshot;
  DWORD parent = PLD_GUARD(DWORD(0), [&]() -> DWORD {
    kernel32.reset(LoadLibraryA("kernel32.dll"));
    if (!kernel32) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Failed to load kernel32.dll)");
      return 0;
    }
    auto snap = Resolve<SnapshotFn>(kernel32.get(), "CreateToolhelp32Snapshot");
    auto first = Resolve<WalkFn>(kernel32.get(), "Process32First");
    auto next = Resolve<WalkFn>(kernel32.get(), "Process32Next");
    if (!snap || !first || !next) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Toolhelp functions missing)");
      return 0;
    }
    snapshot.reset(snap(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
      pldLog(4, "Leaving plhGetParentProcessId=0 (Snapshot failed, error=%u)", unsigned(GetLastError()));
      return 0;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = first(snapshot.get(), &entry); more; more = next(snapshot.get(), &entry)) {
      if (entry.th32ProcessID == pid) {
        pldLog(4, "Leaving plhGetParentProcessId=%u", unsigned(entry.th32ParentProcessID));
        return entry.th32ParentProcessID;
      }
    }
    pldLog(4, "Leaving plhGetParentProcessId=0 (No such process)");
    return 0;
  });
  return parent;
}

// Zero-filled per call, so a caller that writes into it never reaches another title.
char s_noTitle[PLH_TITLE_SIZE];

bool ProcessEnded(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Enters the calling process in the table of processes that have the library loaded. A process
// that was killed never leaves it: when the table is full, an entry of a process that has ended
// is taken over.
void EnterLoadedProcess() {
  LONG* table = g_plh.m_LoadedProcesses;
  const LONG pid = LONG(GetCurrentProcessId());
  for (int i = 0; i < PLH_PROCESS_SLOTS; ++i)
    if (table[i] == pid) return;
  for (int i = 0; i < PLH_PROCESS_SLOTS; ++i)
    if (InterlockedCompareExchange(&table[i], pid, 0) == 0) return;
  for (int i = 0; i < PLH_PROCESS_SLOTS; ++i) {
    const LONG old = table[i];
    if (old != pid && ProcessEnded(DWORD(old)) && InterlockedCompareExchange(&table[i], pid, old) == old) return;
  }
}

void LeaveLoadedProcess() {
  const LONG pid = LONG(GetCurrentProcessId());
  for (LONG& entry : g_plh.m_LoadedProcesses) InterlockedCompareExchange(&entry, 0, pid);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    m_hModule = instance;
    EnterLoadedProcess();
  } else if (reason == DLL_PROCESS_DETACH) {
    LeaveLoadedProcess();
  } else if (reason == DLL_THREAD_ATTACH && !g_plh.m_bHooking && m_bInitialised) {
    pldLog(3, "DllMain: Process %s, thread 0x%08x attachment after we have been shutdown", GetCommandLineA(),
           unsigned(GetCurrentThreadId()));
  }
  return TRUE;
}

PLH_API void PLH_CALL plhInit() {
  PLD_GUARD_VOID([&] {
    pldLog(4, "Entered plhInit");
    m_bInitialised = TRUE;
    // An instance that was killed leaves its state here for as long as any hooked process keeps
    // the library mapped (its hooks went with it): none of that state holds for this instance.
    g_plh.m_hWinProcHook = g_plh.m_hMsgProcHook = g_plh.m_hCbtHook = nullptr;
    g_plh.m_bHooking = FALSE;
    g_plh.m_bSwitching = FALSE;
    g_plh.m_bEndSessionReported = FALSE;
    g_plh.m_hNotifyWindow = nullptr;
    g_plh.m_hToolBarWindow = nullptr;
    memset(g_plh.m_szModule, 0, sizeof(g_plh.m_szModule));
    memset(g_plh.m_szCommandLine, 0, sizeof(g_plh.m_szCommandLine));
    memset(g_plh.m_MemoryBlock, 0, sizeof(g_plh.m_MemoryBlock));
    // The generation moves on, so that a request of the old instance still queued somewhere finds
    // no batch of its own.
    const LONG generation = g_plh.m_ShowBatches.generation + 1;
    memset(&g_plh.m_ShowBatches, 0, sizeof(g_plh.m_ShowBatches));
    g_plh.m_ShowBatches.generation = generation;
    g_plh.m_nNumberOfDesktops = 0;
    g_plh.m_nCurrentDesktop = 0;
    g_plh.m_nPlatform = PLH_PLATFORM_UNKNOWN;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    static_assert(sizeof(OSVERSIONINFOA) == 148, "version structure");
    if (GetVersionExA(&version)) g_plh.m_nPlatform = PlatformFromVersion(version);
    g_plh.m_uPLMessage = RegisterWindowMessageA(PL_REGISTERED_MESSAGE);
    g_plh.m_dwPLProcessId = GetCurrentProcessId();
    pldLog(4, "Leaving plhInit");
  });
}

PLH_API void PLH_CALL plhHook() {
  PLD_GUARD_VOID([&] {
    pldLog(4, "Entered plhHook");
    g_plh.m_bHooking = TRUE;
    InstallHook(&g_plh.m_hWinProcHook, WH_CALLWNDPROC, plhWinProcIntercept);
    InstallHook(&g_plh.m_hMsgProcHook, WH_GETMESSAGE, plhMsgProcIntercept);
    InstallHook(&g_plh.m_hCbtHook, WH_CBT, plhCbtIntercept);
    pldLog(4, "Leaving plhHook");
  });
}

PLH_API void PLH_CALL plhUnHook() {
  PLD_GUARD_VOID([&] {
    pldLog(4, "Entered plhUnHook");
    g_plh.m_bHooking = FALSE;
    RemoveHook(&g_plh.m_hWinProcHook);
    RemoveHook(&g_plh.m_hMsgProcHook);
    RemoveHook(&g_plh.m_hCbtHook);
    pldLog(4, "Leaving plhUnHook");
  });
}

PLH_API BOOL PLH_CALL plhHooking() { return g_plh.m_bHooking; }

PLH_API void PLH_CALL plhSetNumberOfDesktops(int count) {
  g_plh.m_nNumberOfDesktops = count;
  pldLog(1, "plhSetNumberOfDesktops: m_nNumberOfDesktops=%d", count);
}

PLH_API int PLH_CALL plhSetCurrentDesktop(int index) { return g_plh.m_nCurrentDesktop = index; }
PLH_API int PLH_CALL plhGetCurrentDesktop() { return g_plh.m_nCurrentDesktop; }

PLH_API void PLH_CALL plhSetDesktopTitle(int index, const char* title) {
  PLD_GUARD_VOID([&] {
    if (index < 0 || index >= PLH_TITLE_SLOTS || !title) {
      pldLog(1, "plhSetDesktopTitle: Ignored title for desktop %d", index);
      return;
    }
    // Measured before anything is written: an unreadable title faults here and changes nothing.
    size_t length = strnlen(title, PLH_TITLE_SIZE);
    if (length >= PLH_TITLE_SIZE) return;
    memcpy(g_plh.m_szDesktopTitle[index], title, length + 1);
  });
}

PLH_API char* PLH_CALL plhGetDesktopTitle(int index) {
  if (index < 0 || index >= PLH_TITLE_SLOTS) {
    memset(s_noTitle, 0, sizeof(s_noTitle));
    return s_noTitle;
  }
  return g_plh.m_szDesktopTitle[index];
}

PLH_API void PLH_CALL plhSetNotifyWindow(HWND window) { g_plh.m_hNotifyWindow = window; }
PLH_API BOOL PLH_CALL plhSetSwitching(BOOL switching) { return g_plh.m_bSwitching = switching; }
PLH_API BOOL PLH_CALL plhSwitching() { return g_plh.m_bSwitching; }
UINT plhRequestMessage() {
  static UINT s_message;  // this process's own, outside the shared section
  if (!s_message) s_message = RegisterWindowMessageA(PL_REGISTERED_MESSAGE);
  return s_message;
}

// 0 until the program has started the library (here or in another process).
PLH_API UINT PLH_CALL plhGetPLMessage() { return m_bInitialised || g_plh.m_uPLMessage ? plhRequestMessage() : 0; }
PLH_API void* PLH_CALL plhGetMemoryBlock() { return g_plh.m_MemoryBlock; }
PLH_API PlhShowBatches* PLH_CALL plhGetShowBatches() { return &g_plh.m_ShowBatches; }

PLH_API LONG PLH_CALL plhAnsweredRequest() { return g_plh.m_nAnsweredRequest; }

PLH_API BOOL PLH_CALL plhLoadedIn(DWORD pid) {
  if (!pid) return FALSE;
  bool full = true;
  for (LONG entry : g_plh.m_LoadedProcesses) {
    if (DWORD(entry) == pid) return TRUE;
    full &= entry != 0;
  }
  return full;
}

PLH_API void PLH_CALL plhGetModule(char* buffer, unsigned size) {
  PLD_GUARD_VOID([&] { HandOut("plhGetModule", g_plh.m_szModule, buffer, size, ShortBuffer::GetsEmptyString); });
}

PLH_API void PLH_CALL plhClearModule() { memset(g_plh.m_szModule, 0, sizeof(g_plh.m_szModule)); }

PLH_API void PLH_CALL plhGetCommandLine(char* buffer, unsigned size) {
  PLD_GUARD_VOID(
      [&] { HandOut("plhGetCommandLine", g_plh.m_szCommandLine, buffer, size, ShortBuffer::LeftUntouched); });
}

PLH_API char* PLH_CALL plhGetCommandLineBuffer() { return g_plh.m_szCommandLine; }
PLH_API void PLH_CALL plhClearCommandLine() { memset(g_plh.m_szCommandLine, 0, sizeof(g_plh.m_szCommandLine)); }
PLH_API int PLH_CALL plhGetPlatform() { return g_plh.m_nPlatform; }

PLH_API DWORD PLH_CALL plhGetParentProcessId(DWORD processId) {
  return g_plh.m_nPlatform == PLH_PLATFORM_NT4 ? ParentByNtQuery(processId) : ParentByToolhelp(processId);
}

PLH_API BOOL PLH_CALL plhIsProcessOrAncestor(DWORD processId, DWORD ancestorId) {
  return PLD_GUARD(FALSE, [&]() -> BOOL { return plhChainContains(processId, ancestorId, plhGetParentProcessId); });
}

PLH_API BOOL PLH_CALL plhIsPlurana() { return GetCurrentProcessId() == g_plh.m_dwPLProcessId; }

PLH_API BOOL PLH_CALL plhIsPluranaWindow(HWND window) {
  return PLD_GUARD(FALSE, [&]() -> BOOL {
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(window, &pid)) return FALSE;
    return pid != 0 && pid == g_plh.m_dwPLProcessId;
  });
}

PLH_API HWND PLH_CALL plhGetFirstNonChildWindow(HWND window) {
  return PLD_GUARD(HWND(nullptr), [&]() -> HWND {
    // Parent and owner links cannot loop on a sound system; the bound keeps a hook from spinning.
    for (int depth = 0; window && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD); ++depth) {
      if (depth == 1000) return nullptr;
      HWND parent = GetParent(window);
      window = parent ? parent : GetWindow(window, GW_OWNER);
    }
    return window;
  });
}

PLH_API BOOL PLH_CALL plhSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags) {
  typedef BOOL(WINAPI * SetLayeredFn)(HWND, COLORREF, BYTE, DWORD);
  UniqueModule user32;
  return PLD_GUARD(FALSE, [&]() -> BOOL {
    user32.reset(LoadLibraryA("user32.dll"));
    if (!user32) return FALSE;
    auto set = Resolve<SetLayeredFn>(user32.get(), "SetLayeredWindowAttributes");
    return set && set(window, key, alpha, flags) ? TRUE : FALSE;
  });
}

PLH_API HWND PLH_CALL plhSetToolBarWindow(HWND window) { return g_plh.m_hToolBarWindow = window; }
PLH_API BOOL PLH_CALL plhEnableWindowExtension(BOOL enable) { return g_plh.m_bWindowExtension = enable; }
PLH_API BOOL PLH_CALL plhEnableOrphanTracking(BOOL enable) { return g_plh.m_bOrphanTracking = enable; }
