// plcmd: moves or copies windows, chosen by title, to a desktop of the running Plurana by sending
// the move and copy messages to its message-handler window. Single-threaded; every outcome is
// reported on standard output and in the exit code.
#include "plcmdArgs.h"
#include "plWire.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

void Say(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);  // the sends below may block: what was done so far is already visible
}

HWND FindMainWindow() { return FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE); }

struct PrefixSearch {
  const std::string* prefix;
  std::vector<HWND>* found;
};

BOOL CALLBACK CollectPrefixed(HWND window, LPARAM lp) {
  auto* search = reinterpret_cast<PrefixSearch*>(lp);
  if (!IsWindowVisible(window)) return TRUE;
  // Enough of the title to compare with the prefix, however long either is.
  std::vector<char> title(search->prefix->size() + 1, '\0');
  GetWindowTextA(window, title.data(), int(title.size()));
  if (StartsWith(title.data(), *search->prefix)) search->found->push_back(window);
  return TRUE;
}

// The windows the pattern selects, collected before any of them is handed over.
std::vector<HWND> SelectWindows(const TitlePattern& pattern) {
  std::vector<HWND> found;
  if (pattern.prefix) {
    PrefixSearch search{&pattern.text, &found};
    EnumWindows(CollectPrefixed, reinterpret_cast<LPARAM>(&search));
  } else if (!pattern.text.empty()) {
    // An empty title would name every untitled helper window of every program: it selects none.
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, nullptr, pattern.text.c_str())) != nullptr)
      found.push_back(window);
  }
  return found;
}

unsigned Hex(HWND window) { return unsigned(reinterpret_cast<UINT_PTR>(window)); }

// A switch that does not wait for the user ends within its time limits (a window that takes longer
// makes it ask, and a request is then refused as busy): a request that arrives during one is sent
// again until it is over, for this long at most, a few times a second.
constexpr DWORD kSwitchWaitMs = 180000;
constexpr DWORD kRetryMs = 100;

LRESULT Send(HWND main, Operation operation, HWND window, int desktop) {
  UINT msg = operation == Operation::Move ? PL_WM_MOVE_WINDOW : PL_WM_COPY_WINDOW;
  const DWORD start = GetTickCount();
  for (;;) {
    LRESULT result = SendMessageA(main, msg, reinterpret_cast<WPARAM>(window), desktop);
    if (result != PL_REPLY_RETRY || GetTickCount() - start > kSwitchWaitMs) return result;
    Sleep(kRetryMs);
  }
}

void SayFailure(HWND window, int desktop, LRESULT result) {
  Say("Failed to move/copy window 0x%08x to desktop %d (error %d)\n", Hex(window), desktop + 1, int(result));
}

// Hands one window to the main program; true when it took it.
bool HandOver(HWND window, int desktop, Operation operation) {
  HWND main = FindMainWindow();
  if (!main) {
    Say("Unable to find Plurana\n");
    return false;
  }
  if (desktop != PL_GLOBAL_DESKTOP) {
    LRESULT result = Send(main, operation, window, desktop);
    if (result != 0) {
      SayFailure(window, desktop, result);
      return false;
    }
    Say("%s window 0x%08X to desktop %d\n", operation == Operation::Move ? "Moved" : "Copied", Hex(window),
        desktop + 1);
    return true;
  }
  // "all" is offered only as copying: a copy to each desktop in turn.
  if (operation == Operation::Move) return false;
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) {
    LRESULT result = Send(main, Operation::Copy, window, d);
    if (result == 0)
      Say("Copied window 0x%08x to desktop %d\n", Hex(window), d + 1);
    else
      SayFailure(window, d, result);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* self = argc > 0 && argv[0] ? argv[0] : "plcmd";
  PlcmdRequest request;
  switch (ParseArguments(argc, argv, &request)) {
    case PLCMD_DONE:
      break;
    case PLCMD_USAGE:
      Say("%s: Performs Plurana operations\n", self);
      Say("Syntax: %s <Operation [MOVE|COPY]> <Desktop [[1-9]|ALL]> <Window Title>\n", self);
      Say("    eg: %s move 2 \"Untitled - Notepad\"\n", self);
      Say("         Move Notepad to Desktop 2\n");
      return PLCMD_USAGE;
    case PLCMD_UNKNOWN_OPERATION:
      Say("%s: Unknown operation '%s'\n", self, argv[1]);
      return PLCMD_UNKNOWN_OPERATION;
    case PLCMD_INVALID_DESKTOP:
    default:
      Say("%s: Invalid desktop '%s'\n", self, argv[2]);
      return PLCMD_INVALID_DESKTOP;
  }
  if (!FindMainWindow()) {
    Say("%s: Plurana is not started\n", self);
    return PLCMD_NOT_RUNNING;
  }
  std::vector<HWND> windows = SelectWindows(request.title);
  if (windows.empty() && !request.title.prefix) Say("Window '%s' not found\n", argv[3]);
  int count = 0;
  for (HWND window : windows) {
    if (HandOver(window, request.desktop, request.operation))
      ++count;
    else
      Say("Failed to move/copy window %s to desktop %d\n", argv[3], request.desktop);
  }
  Say("%s: %d window(s) moved/copied\n", self, count);
  return PLCMD_DONE;
}
