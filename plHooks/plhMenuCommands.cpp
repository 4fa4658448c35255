// The commands of the window extension menu, carried out inside the window's own process: the
// window's place in the z-order, hiding, transparency, the process priority, ending the process,
// thread or window, and opening the program's folder. Commands that change desktops or roll the
// window are posted to the main program (nothing here sends or waits on it). Questions are asked
// with message boxes owned by the window; an answer of No leaves everything untouched.
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"
#include "plhState.h"
#include "framework/Handles.h"
#include <stdio.h>
#include <string.h>

namespace {

bool Confirmed(HWND owner, const char* text, const char* caption) {
  return MessageBoxA(owner, text, caption, MB_YESNO) != IDNO;
}

void Post(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND to = g_plh.m_hNotifyWindow;
  if (to) PostMessageA(to, message, wParam, lParam);
}

void Hide(HWND target) {
  auto mask = DWORD(UINT_PTR(GetPropA(target, PL_PROP_DESKTOP_MAP)));
  // Hidden while it lives on another desktop too, the window comes back there; otherwise nothing
  // brings it back.
  const bool elsewhere = mask && mask != (1u << (g_plh.m_nCurrentDesktop & 31));
  if (elsewhere || Confirmed(target, "This will PERMANENTLY hide this window. Proceed?", "Plurana - Hide Window"))
    ShowWindowAsync(target, SW_HIDE);
}

void SetPriority(int command, HWND target) {
  static const DWORD classes[] = {REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                  IDLE_PRIORITY_CLASS};
  if (command == PLH_MENU_PRIORITY_REALTIME &&
      MessageBoxA(target, "Setting process priority to \"Real Time\" can adversely affect system performace. Proceed?",
                  "Plurana - Process Priority", MB_YESNO) == IDNO)
    return;
  SetPriorityClass(GetCurrentProcess(), classes[command - PLH_MENU_PRIORITY_REALTIME]);
}

// The folder of the process's program: the first word of the command line (or its quoted part)
// up to its last backslash.
void ExploreProgramFolder() {
  char folder[PLH_PATH_SIZE] = "";
  const char* line = GetCommandLineA();
  const char* start = line;
  char end = ' ';
  if (*start == '"') {
    ++start;
    end = '"';
  }
  size_t length = 0;
  while (start[length] && start[length] != end && length + 1 < sizeof(folder)) ++length;
  memcpy(folder, start, length);
  folder[length] = 0;
  if (char* slash = strrchr(folder, '\\')) *slash = 0;
  DWORD attributes = GetFileAttributesA(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    MessageBoxA(nullptr, "Invalid directory", "Plurana - Explore", MB_OK);
    return;
  }
  // The shell is loaded for this command only, never into every hooked process.
  typedef HINSTANCE(WINAPI * ShellExecuteFn)(HWND, const char*, const char*, const char*, const char*, int);
  UniqueModule shell32(LoadLibraryA("shell32.dll"));
  auto execute = shell32 ? reinterpret_cast<ShellExecuteFn>(
                               reinterpret_cast<void*>(GetProcAddress(shell32.get(), "ShellExecuteA")))
                         : nullptr;
  INT_PTR result = execute ? INT_PTR(execute(nullptr, "open", "explorer.exe", folder, nullptr, SW_SHOWNORMAL)) : 0;
  if (result <= 32) {
    char text[PLH_PATH_SIZE + 64];
    snprintf(text, sizeof(text), "Failed to launch explorer for folder %s, error %d", folder, int(result));
    MessageBoxA(nullptr, text, "Plurana - Explore", MB_OK);
  }
}

// Ends the process, the thread or the window once the user agrees.
void Terminate(int command, HWND target) {
  static const char* const questions[] = {"WARNING! Terminating a process can cause loss of data. Proceed?",
                                          "WARNING! Terminating a thread can cause loss of data. Proceed?",
                                          "WARNING! Terminating a window can cause loss of data. Proceed?"};
  if (!Confirmed(target, questions[command - PLH_MENU_TERMINATE_PROCESS], "Plurana - Terminate Window")) return;
  if (command == PLH_MENU_TERMINATE_WINDOW) {
    DestroyWindow(target);
    return;
  }
  pldLog(4, "Leaving plhDoMenu");
  if (command == PLH_MENU_TERMINATE_PROCESS) ExitProcess(0);
  ExitThread(0);
}

void ToDesktop(UINT message, HWND target, int desktop) {
  if (desktop > g_plh.m_nNumberOfDesktops - 1) {
    MessageBeep(0);
    return;
  }
  Post(message, WPARAM(target), desktop);
}

BOOL Run(HWND window, int command) {
  HWND target = plhGetFirstNonChildWindow(window);
  if (!target) return FALSE;
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
  switch (command) {
    case PLH_MENU_BOTTOM: SetWindowPos(target, HWND_BOTTOM, 0, 0, 0, 0, keep); break;
    case PLH_MENU_TOPMOST: SetWindowPos(target, HWND_TOPMOST, 0, 0, 0, 0, keep); break;
    case PLH_MENU_NOT_TOPMOST: SetWindowPos(target, HWND_NOTOPMOST, 0, 0, 0, 0, keep); break;
    case PLH_MENU_REMOVE: Post(PL_WM_REMOVE_WINDOW, WPARAM(target), 0); break;
    // The clicked window itself, so that an MDI child rolls rather than its frame.
    case PLH_MENU_ROLL_UP: plhNotify(EXT_ROLL_UP, LPARAM(window)); break;
    case PLH_MENU_ROLL_DOWN: plhNotify(EXT_ROLL_DOWN, LPARAM(window)); break;
    case PLH_MENU_HIDE: Hide(target); break;
    case PLH_MENU_PRIORITY_REALTIME:
    case PLH_MENU_PRIORITY_HIGH:
    case PLH_MENU_PRIORITY_NORMAL:
    case PLH_MENU_PRIORITY_LOW: SetPriority(command, target); break;
    case PLH_MENU_TERMINATE_PROCESS:
    case PLH_MENU_TERMINATE_THREAD:
    case PLH_MENU_TERMINATE_WINDOW: Terminate(command, target); break;
    case PLH_MENU_OPACITY_75:
    case PLH_MENU_OPACITY_50:
    case PLH_MENU_OPACITY_25:
    case PLH_MENU_OPACITY_0: {
      static const BYTE alphas[] = {64, 128, 192, 255};  // 75%, 50%, 25% and 0% transparent
      plhSetOpacity(target, alphas[command - PLH_MENU_OPACITY_75]);
      break;
    }
    case PLH_MENU_GLOBAL: Post(PL_WM_MOVE_WINDOW, WPARAM(target), PL_GLOBAL_DESKTOP); break;
    case PLH_MENU_EXPLORE: ExploreProgramFolder(); break;
    default:
      if (command >= PLH_MENU_MOVE_FIRST && command < PLH_MENU_MOVE_FIRST + 10)
        ToDesktop(PL_WM_MOVE_WINDOW, target, command - PLH_MENU_MOVE_FIRST);
      else if (command >= PLH_MENU_COPY_FIRST && command < PLH_MENU_COPY_FIRST + 10)
        ToDesktop(PL_WM_COPY_WINDOW, target, command - PLH_MENU_COPY_FIRST);
      else
        return FALSE;
  }
  return TRUE;
}

}  // namespace

PLH_API BOOL PLH_CALL plhRunMenuCommand(HWND window, int command) {
  return PLD_GUARD(FALSE, [&]() -> BOOL {
    DWORD pid = 0;
    // Only windows of this process: the commands act on the calling process and thread.
    if (!window || !IsWindow(window) || !GetWindowThreadProcessId(window, &pid) || pid != GetCurrentProcessId())
      return FALSE;
    return Run(window, command);
  });
}

PLH_API void PLH_CALL plhSetOpacity(HWND window, BYTE alpha) {
  pldLog(4, "Entered plhSetOpacity(%X, %d)", unsigned(UINT_PTR(window)), int(alpha));
  PLD_GUARD_VOID([&] {
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    if (!plhSetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA))
      MessageBoxA(window, "Failed to set transparency!", "Plurana - Transparency", MB_OK);
  });
  pldLog(4, "Leaving plhSetTransparency");
}
