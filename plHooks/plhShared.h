// Layout of the library's ".shared" section: one instance for every process that maps the
// library. The main program writes the configuration; hooked processes write only the result
// buffers, the end-of-session flag, the states of the show batches, the memory block and their
// own entry in the table of processes that have the library loaded.
#pragma once
#include <windows.h>
#include <stddef.h>
#include "plhShowBatch.h"

constexpr int PLH_TITLE_SLOTS = 9;
// Processes that have the library loaded (their hooks run there), by process id; 0 is a free slot.
constexpr int PLH_PROCESS_SLOTS = 512;

struct PlhShared {
  HHOOK m_hWinProcHook;
  HHOOK m_hMsgProcHook;
  HHOOK m_hCbtHook;
  BOOL m_bOrphanTracking;
  BOOL m_bWindowExtension;
  int m_nNumberOfDesktops;
  int m_nCurrentDesktop;
  char m_szDesktopTitle[PLH_TITLE_SLOTS][30];
  int m_nPlatform;
  BOOL m_bEndSessionReported;
  char m_szModule[260];
  char m_szCommandLine[260];
  UINT m_uPLMessage;
  HWND m_hNotifyWindow;
  HWND m_hToolBarWindow;
  BOOL m_bHooking;
  DWORD m_dwPLProcessId;
  BOOL m_bSwitching;
  PlhShowBatches m_ShowBatches;
  LONG m_LoadedProcesses[PLH_PROCESS_SLOTS];
  LONG m_nAnsweredRequest;  // the number of the request the last completion answered
  BYTE m_MemoryBlock[131072];
};

#define PLH_SHARED_SECTION ".shared"
