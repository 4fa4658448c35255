// Requests of the registered message "QRW\PL", carried out by the message hook inside the process
// of the target window while the main program waits on a completion event: module path, command
// line, foreground rights, the window extension menu, the icon work, the shell monitor thread and
// the show batches of a switch.
// Runs on the target window's thread; results go to the shared section, completion to the named
// event; a fault is caught by the guard and the event is then left clear (the caller times out).
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhState.h"
#include <string.h>

namespace {

// What happens to the completion event and the message once the work is done.
enum class Outcome {
  SetAndSwallow,    // done: set the event, the message becomes WM_NULL
  SetOnly,          // failed: set the event, the message goes on unchanged
  CloseAndSwallow,  // nobody waits on the message event: leave it clear, WM_NULL
  CloseOnly,        // not carried out: leave the event clear and the message unchanged
};

template <class Fn>
Fn Resolve(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Copies text into a result field of the shared section, cut to fit with its terminator.
void StoreResult(char (&field)[PLH_PATH_SIZE], const char* text) {
  size_t length = strnlen(text, PLH_PATH_SIZE - 1);
  memcpy(field, text, length);
  memset(field + length, 0, PLH_PATH_SIZE - length);
}

Outcome ReportModule(HWND target) {
  char path[PLH_PATH_SIZE] = {};
  auto module = reinterpret_cast<HMODULE>(UINT_PTR(GetClassLongA(target, GCL_HMODULE)));
  if (!module || GetModuleFileNameA(module, path, sizeof(path)) == 0) {
    pldLog(1, "PLHOOKS::plhMsgProcIntercept (Failed to copy to MMF, error=%d)", int(GetLastError()));
    return Outcome::SetOnly;
  }
  path[sizeof(path) - 1] = 0;  // a path that filled the buffer may have no terminator
  StoreResult(g_plh.m_szModule, path);
  return Outcome::SetAndSwallow;
}

Outcome ReportCommandLine() {
  const char* commandLine = GetCommandLineA();
  if (!commandLine || !*commandLine) {
    pldLog(1, "PLHOOKS::plhMsgProcIntercept (Failed to obtain commandline, error=%d)", int(GetLastError()));
    return Outcome::SetOnly;
  }
  StoreResult(g_plh.m_szCommandLine, commandLine);
  return Outcome::SetAndSwallow;
}

void AllowForeground(DWORD processId) {
  if (g_plh.m_nPlatform != PLH_PLATFORM_WIN98 && g_plh.m_nPlatform != PLH_PLATFORM_WIN2000) return;
  typedef BOOL(WINAPI * AllowFn)(DWORD);
  UniqueModule user32(LoadLibraryA("user32.dll"));
  if (!user32) return;
  auto allow = Resolve<AllowFn>(user32.get(), "AllowSetForegroundWindow");
  if (allow && !allow(processId)) pldLog(1, "AllowSetForegroundWindow failed (Error %d)", int(GetLastError()));
}

void SetForeground(HWND w) {
  if (!IsWindow(w) || !SetForegroundWindow(w))
    pldLog(1, "plhSetForegroundWindow: SetForegroundWindow failed (%u)", unsigned(GetLastError()));
}

BOOL plhUnlockForegroundWindow() {
  typedef BOOL(WINAPI * LockFn)(UINT);
  pldLog(4, "Entered plhUnlockForegroundWindow");
  UniqueModule user32(LoadLibraryA("user32.dll"));
  if (!user32) {
    pldLog(4, "Leaving plhUnlockForegroundWindow=FALSE (Failed to load user32.dll)");
    return FALSE;
  }
  auto lock = Resolve<LockFn>(user32.get(), "LockSetForegroundWindow");
  if (!lock) {
    pldLog(4, "Leaving plhUnlockForegroundWindow=FALSE (Failed to find LockSetForegroundWindow)");
    return FALSE;
  }
  if (!lock(LSFW_UNLOCK)) {
    pldLog(4, "Leaving plhUnlockForegroundWindow=FALSE (LockSetForegroundWindow failed (%d))", int(GetLastError()));
    return FALSE;
  }
  pldLog(4, "Leaving plhUnlockForegroundWindow");
  return TRUE;
}

// Watches the desktop icon marker inside the shell's process for the life of the process. The
// event "QRW-PL-ShellMonitor" paces it: while the event is missing the thread retries every 5 s;
// a pass that times out runs the check; a set event skips the check (and pauses the same second,
// so that an event left set does not make the thread spin).
DWORD WINAPI plhMonitorThread(void*) {
  pldLog(4, "PLHOOK::plhMonitorThread: Entered");
  for (;;) {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, PL_EVENT_SHELL_MONITOR);
    if (!event) {
      pldLog(1, "PLHOOK::plhMonitorThread: Failed to create event");
      Sleep(5000);
      continue;
    }
    DWORD waited = WaitForSingleObject(event, 1000);
    CloseHandle(event);
    if (waited == WAIT_TIMEOUT) {
      if (!PLD_GUARD(TRUE, [] { return plhCheckShellMarker(); })) plhNotify(EXT_SHELL_CHECK, 0);
    } else {
      Sleep(1000);
    }
  }
}

// One monitor thread per process. The library is pinned first, so that the thread's code stays
// mapped whatever happens to the hooks.
void StartMonitorThread() {
  static volatile LONG started = 0;
  pldLog(5, "PLHOOKS::plhMsgProcIntercept: Starting monitor thread...");
  if (InterlockedExchange(&started, 1)) return;
  HMODULE pinned = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&plhMonitorThread), &pinned);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, plhMonitorThread, nullptr, 0, &id);
  if (!thread) {
    started = 0;
    pldLog(5, "PLHOOKS::plhMsgProcIntercept: Failed to create thread");
    return;
  }
  CloseHandle(thread);
  pldLog(5, "PLHOOKS::plhMsgProcIntercept: Created thread 0x%08x", unsigned(id));
}

Outcome CarryOut(HWND target, WPARAM request, LPARAM argument) {
  switch (request) {
    case PL_REQ_MODULE:
      return ReportModule(target);
    case PL_REQ_COMMAND_LINE:
      return ReportCommandLine();
    case PL_REQ_RELEASE_LIBRARY:
      // Releasing the library here would unmap the code this hook (and any other thread of the
      // process inside a hook procedure) is running; the library stays until Windows unloads it.
      return Outcome::SetAndSwallow;
    case PL_REQ_ALLOW_FOREGROUND:
      AllowForeground(DWORD(argument));
      return Outcome::SetAndSwallow;
    case PL_REQ_SET_FOREGROUND:
      SetForeground(reinterpret_cast<HWND>(argument));
      return Outcome::SetAndSwallow;
    case PL_REQ_ADD_SYSTEM_MENU:
      // Sent to every window at start-up without a wait: nobody waits on the event.
      plhAddToSystemMenu(target);
      return Outcome::CloseAndSwallow;
    case PL_REQ_REMOVE_SYSTEM_MENU:
      plhRemoveFromSystemMenu(target);
      return Outcome::SetAndSwallow;
    case PL_REQ_UNLOCK_FOREGROUND:
      plhUnlockForegroundWindow();
      return Outcome::SetAndSwallow;
    case PL_REQ_START_MONITOR:
      StartMonitorThread();
      return Outcome::CloseAndSwallow;
    default:  // 8 and unknown requests
      return Outcome::CloseAndSwallow;
  }
}

// Signals the completion of a request; a numbered one first says which it was.
void SignalDone(HANDLE done, WPARAM request, LPARAM argument) {
  if (request == PL_REQ_MODULE || request == PL_REQ_COMMAND_LINE || request == PL_REQ_REMOVE_SYSTEM_MENU ||
      request == PL_MSG_WINDOWEXTENSION)
    InterlockedExchange(&g_plh.m_nAnsweredRequest, LONG(argument));
  if (!SetEvent(done))
    pldLog(1, "plhMsgIntercept: Failed to SetEvent(%X), error %u", unsigned(UINT_PTR(done)), unsigned(GetLastError()));
}

}  // namespace

BOOL plhCarryOutRequest(HWND target, WPARAM request, LPARAM argument) {
  // The icon work completes through its own three events.
  if (request == PL_REQ_ICON_POSITIONS || request == PL_REQ_LIST_ICONS)
    return PLD_GUARD(FALSE, [&] { return plhCarryOutIconRequest(target, request, argument); });
  // A show batch reports through its state in the shared section.
  if (request == PL_REQ_SHOW_BATCH) {
    plhCarryOutShowBatch(argument);
    return TRUE;
  }
  UniqueHandle done(OpenEventA(EVENT_MODIFY_STATE, FALSE, PL_EVENT_MESSAGE_COMPLETION));
  if (!done) {
    pldLog(4, "Leaving plhMsgProcIntercept (Failed to open MessageCompletionEvent, error=%d)", int(GetLastError()));
    return FALSE;
  }
  if (request == PL_MSG_WINDOWEXTENSION) {
    // The main program waits only until the menu opens, not while the user chooses.
    SignalDone(done.get(), request, argument);
    done.reset();
    plhDoMenu(target);
    return TRUE;
  }
  Outcome outcome = PLD_GUARD(Outcome::CloseOnly, [&] { return CarryOut(target, request, argument); });
  if (outcome == Outcome::SetAndSwallow || outcome == Outcome::SetOnly) SignalDone(done.get(), request, argument);
  return outcome == Outcome::SetAndSwallow || outcome == Outcome::CloseAndSwallow;
}
