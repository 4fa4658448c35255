/*
 * Turns plcmd's three arguments into a request: the operation by name in any case, the desktop by
 * a strict decimal parse or "all", and the title by cutting it at its first "*". ParseArguments
 * checks them in order and returns the first refusal.
 */
#include "plcmdArgs.h"
#include "plWire.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool ParseOperation(const char* text, Operation* operation) {
  if (_stricmp(text, "move") == 0) {
    *operation = Operation::Move;
    return true;
  }
  if (_stricmp(text, "copy") == 0) {
    *operation = Operation::Copy;
    return true;
  }
  return false;
}

bool ParseDesktop(const char* text, int* desktop) {
  if (_stricmp(text, "all") == 0) {
    *desktop = PL_GLOBAL_DESKTOP;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  // end == text refuses input with no digits, *end refuses trailing text such as "2x", and ERANGE
  // refuses a number too large for a long.
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  if (value < 1 || value > PL_MAX_DESKTOPS) return false;
  *desktop = int(value) - 1;
  return true;
}

TitlePattern ParseTitle(const char* text) {
  TitlePattern pattern;
  const char* star = strchr(text, '*');
  pattern.prefix = star != nullptr;
  // For "Note*pad*" the text is "Note" and everything from the first star on is dropped; a title
  // without a star is kept whole.
  pattern.text = star ? std::string(text, star) : std::string(text);
  return pattern;
}

bool StartsWith(const char* title, const std::string& prefix) {
  return strncmp(title, prefix.c_str(), prefix.size()) == 0;
}

PlcmdExit ParseArguments(int argc, const char* const* argv, PlcmdRequest* request) {
  if (argc < 4) return PLCMD_USAGE;
  if (!ParseOperation(argv[1], &request->operation)) return PLCMD_UNKNOWN_OPERATION;
  if (!ParseDesktop(argv[2], &request->desktop)) return PLCMD_INVALID_DESKTOP;
  request->title = ParseTitle(argv[3]);
  return PLCMD_DONE;
}
