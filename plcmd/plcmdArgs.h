// plcmd's command line: turns the three arguments into a request, with the exit code of a refusal.
// Pure logic (no window calls), used by plcmd's main on its one thread.
#pragma once
#include <string>

// Exit codes of plcmd.
enum PlcmdExit : int {
  PLCMD_DONE = 0,
  PLCMD_USAGE = 1,
  PLCMD_UNKNOWN_OPERATION = 3,
  PLCMD_INVALID_DESKTOP = 4,
  PLCMD_NOT_RUNNING = 5,
};

enum class Operation { Copy, Move };

// Which windows the title argument selects: every top-level window with exactly this title, or,
// when the argument holds a "*", every visible one whose title starts with the text before it.
struct TitlePattern {
  std::string text;
  bool prefix = false;
};

struct PlcmdRequest {
  Operation operation = Operation::Copy;
  int desktop = 0;  // zero-based 0-8, or 9 for every desktop ("all")
  TitlePattern title;
};

// "move" or "copy", any case.
bool ParseOperation(const char* text, Operation* operation);
// "1" to "9" give 0 to 8, "all" (any case) gives 9. Anything else (0, 10 and above, negative
// numbers, text around or instead of the number) is refused.
bool ParseDesktop(const char* text, int* desktop);
TitlePattern ParseTitle(const char* text);
// Whether a window title (possibly cut to the pattern's length) starts with the prefix.
bool StartsWith(const char* title, const std::string& prefix);

// Checks argc/argv (argv[0] is the program) in the order count, operation, desktop. Returns
// PLCMD_DONE with *request filled, or the exit code of the refusal.
PlcmdExit ParseArguments(int argc, const char* const* argv, PlcmdRequest* request);
