// Walk up a chain of parent process ids. Ids are reused, so parent links can form a loop: the
// walk ends on the first id it meets again, and after a fixed depth.
#pragma once
#include <windows.h>

constexpr int PLH_MAX_PROCESS_DEPTH = 256;

// TRUE when ancestor is pid or is reached from it through parentOf; the chain ends at id 0.
template <class ParentOf>
BOOL plhChainContains(DWORD pid, DWORD ancestor, ParentOf&& parentOf) {
  DWORD seen[PLH_MAX_PROCESS_DEPTH];
  int count = 0;
  while (pid != 0) {
    if (pid == ancestor) return TRUE;
    for (int i = 0; i < count; ++i)
      if (seen[i] == pid) return FALSE;
    if (count == PLH_MAX_PROCESS_DEPTH) return FALSE;
    seen[count++] = pid;
    pid = parentOf(pid);
  }
  return FALSE;
}
