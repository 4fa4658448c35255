#include "plDebug.h"
#include "SehGuard.h"
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {
unsigned g_level = 0;
#ifdef PLD_EMPTY_DEFAULT_FILE
char g_file[PLD_MAX_FILE] = "";
#else
char g_file[PLD_MAX_FILE] = PLD_DEFAULT_LOG;
#endif

struct LineArgs {
  const char* path;
  const char* format;
  va_list* args;
};

void WriteLine(void* p) {
  auto* a = static_cast<LineArgs*>(p);
  FILE* f = fopen(a->path, "a+");
  if (!f) return;
  time_t now = time(nullptr);
  struct tm* t = localtime(&now);
  if (t)
    fprintf(f, "%02d-%02d-%04d %02d.%02d:%02d (%d): ", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900, t->tm_hour,
            t->tm_min, t->tm_sec, int(GetTickCount()));
  vfprintf(f, a->format, *a->args);
  fputs("\n", f);
  fflush(f);
  fclose(f);
}
}  // namespace

void pldLogV(unsigned level, const char* format, va_list args) {
  const char* path = PLD_EXCEPTION_LOG;
  if (level > 0) {
    if (level > g_level) return;
    path = g_file;
  }
  va_list copy;
  va_copy(copy, args);
  LineArgs a{path, format, &copy};
  // The writer never reports its own faults: a bad argument loses the line, nothing more.
  pldSehRun(&WriteLine, &a, nullptr, nullptr);
  va_end(copy);
}

void pldLog(unsigned level, const char* format, ...) {
  if (level > 0 && level > g_level) return;
  va_list args;
  va_start(args, format);
  pldLogV(level, format, args);
  va_end(args);
}

void pldSetDebugLevel(unsigned level) {
  pldLog(4, "Entered pldSetDebugLevel(%d)", int(level));
  g_level = level;
  pldLog(4, "Leaving pldSetDebugLevel");
}

unsigned pldGetDebugLevel() { return g_level; }

BOOL pldSetDebugFile(const char* name) {
  pldLog(4, "Entered pldSetDebugFile(%s)", name ? name : "(null)");
  size_t len = PLD_MAX_FILE;
  if (name && !IsBadStringPtrA(name, PLD_MAX_FILE)) len = strnlen(name, PLD_MAX_FILE);
  if (len >= PLD_MAX_FILE) {
    pldLog(4, "Leaving pldSetDebugFile=FALSE (Log file too long)");
    return FALSE;
  }
  memcpy(g_file, name, len + 1);
  pldLog(4, "Leaving pldSetDebugFile=TRUE");
  return TRUE;
}

BOOL pldGetDebugFile(char* buffer, unsigned size) {
  size_t len = strlen(g_file);
  if (!buffer || size < len + 1) {
    if (buffer && size > 0) buffer[0] = 0;
    pldLog(4, "Leaving pldGetDebugFile=FALSE (Buffer too small)");
    return FALSE;
  }
  memcpy(buffer, g_file, len + 1);
  return TRUE;
}

void pldDeleteDebugFile() { DeleteFileA(g_file); }
