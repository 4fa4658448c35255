// A second process on plHooks.dll for the tests: runs its arguments as commands in order and
// prints what it reads, one "key value" line each.
//   set-current N | set-title I TEXT | set-block-last V | dump | is-plurana-window HWND(hex)
//   sleep MS (stays alive as a child process of the test)
#include "plHooks.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  auto* block = static_cast<unsigned char*>(plhGetMemoryBlock());
  for (int i = 1; i < argc; ++i) {
    const char* cmd = argv[i];
    bool hasArg = i + 1 < argc;
    if (!strcmp(cmd, "set-current") && hasArg) {
      plhSetCurrentDesktop(atoi(argv[++i]));
    } else if (!strcmp(cmd, "set-title") && i + 2 < argc) {
      int index = atoi(argv[++i]);
      plhSetDesktopTitle(index, argv[++i]);
    } else if (!strcmp(cmd, "set-block-last") && hasArg) {
      block[PLH_MEMORY_BLOCK_SIZE - 1] = static_cast<unsigned char>(atoi(argv[++i]));
    } else if (!strcmp(cmd, "is-plurana-window") && hasArg) {
      HWND window = reinterpret_cast<HWND>(strtoul(argv[++i], nullptr, 16));
      printf("plurana-window %d\n", plhIsPluranaWindow(window));
    } else if (!strcmp(cmd, "sleep") && hasArg) {
      Sleep(strtoul(argv[++i], nullptr, 10));
    } else if (!strcmp(cmd, "dump")) {
      printf("current %d\nplatform %d\nplurana %d\nswitching %d\nblock-last %d\n", plhGetCurrentDesktop(),
             plhGetPlatform(), plhIsPlurana(), plhSwitching(), block[PLH_MEMORY_BLOCK_SIZE - 1]);
      for (int t = 0; t < 9; ++t) printf("title%d %s\n", t, plhGetDesktopTitle(t));
    } else {
      fprintf(stderr, "plHooksProbe: bad command %s\n", cmd);
      return 2;
    }
  }
  return 0;
}
