// plstop.exe: asks the running Plurana to close in order (WM_CLOSE to its message-handler window,
// as its installer does) and waits up to 20 s for it to end. Exit code 0 when it ended or was not
// running, 1 when it is still running.
#include <windows.h>
#include <stdio.h>
#include "plWire.h"

int main() {
  HWND main = FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE);
  if (!main) {
    printf("plstop: Plurana is not running\n");
    return 0;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  PostMessageA(main, WM_CLOSE, 0, 0);
  DWORD result = process ? WaitForSingleObject(process, 20000) : WAIT_FAILED;
  if (process) CloseHandle(process);
  if (result == WAIT_OBJECT_0) {
    printf("plstop: Plurana closed\n");
    return 0;
  }
  printf("plstop: Plurana did not close (a dialog of it may be open)\n");
  return 1;
}
