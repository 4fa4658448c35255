/*
 * Writes log lines. A message whose level is above the set level is dropped; level 0 always goes
 * to the exception log, and higher levels go to the debug file. The text is expanded under the
 * fault guard, into a stack buffer or, when it is too long, into a heap string. Each line is then
 * appended by opening, writing and closing the file. The level and the file name are module-wide
 * globals with no lock.
 */
#include "plDebug.h"
#include "SehGuard.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include <time.h>

namespace {
unsigned g_level = 0;
#ifdef PLD_EMPTY_DEFAULT_FILE
char g_file[PLD_MAX_FILE] = "";
#else
char g_file[PLD_MAX_FILE] = PLD_DEFAULT_LOG;
#endif

struct FormatArgs {
  char* buffer;
  size_t size;
  const char* format;
  va_list* args;
  int length;
};

void FormatInto(void* p) {
  auto* a = static_cast<FormatArgs*>(p);
  a->length = vsnprintf(a->buffer, a->size, a->format, *a->args);
}

// Expands format into buffer (or, when longer, into *heap) under the guard. A fault (a bad "%s"
// argument) loses the message, nothing more. Returns the text or nullptr.
const char* Expand(char* buffer, size_t size, std::string* heap, const char* format, va_list args) {
  va_list copy;
  // The copy is consumed, so args can be walked again for the heap pass.
  va_copy(copy, args);
  FormatArgs a{buffer, size, format, &copy, -1};
  BOOL ok = pldSehRun(&FormatInto, &a, nullptr, nullptr);
  va_end(copy);
  if (!ok || a.length < 0) return nullptr;
  // vsnprintf returns the full length it needs. For example, 3000 characters into 2048 bytes
  // returns 3000, so the string is resized to 3001 and formatted again from a fresh copy.
  if (size_t(a.length) < size) return buffer;
  heap->resize(size_t(a.length) + 1);
  va_copy(copy, args);
  a = FormatArgs{&(*heap)[0], heap->size(), format, &copy, -1};
  ok = pldSehRun(&FormatInto, &a, nullptr, nullptr);
  va_end(copy);
  return ok && a.length >= 0 ? heap->c_str() : nullptr;
}

void AppendLine(const char* path, const char* message) {
  FILE* f = fopen(path, "a+");
  if (!f) return;
  time_t now = time(nullptr);
  struct tm* t = localtime(&now);
  // If localtime fails, the line is written without its stamp. The stamp ends with the tick count
  // in parentheses.
  if (t)
    fprintf(f, "%02d-%02d-%04d %02d.%02d:%02d (%d): ", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900, t->tm_hour,
            t->tm_min, t->tm_sec, int(GetTickCount()));
  fputs(message, f);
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
  // The message is expanded before the file is touched, so a faulting argument neither leaves a
  // partial line nor an open file behind.
  char buffer[2048];
  std::string heap;
  const char* message = Expand(buffer, sizeof(buffer), &heap, format, args);
  if (message) AppendLine(path, message);
}

void pldLog(unsigned level, const char* format, ...) {
  // This repeats pldLogV's level test, so a filtered call never reaches va_start.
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
  // A null or unreadable name keeps len at PLD_MAX_FILE and is refused. So is a name with no
  // terminator within PLD_MAX_FILE bytes.
  if (name && !IsBadStringPtrA(name, PLD_MAX_FILE)) len = strnlen(name, PLD_MAX_FILE);
  if (len >= PLD_MAX_FILE) {
    pldLog(4, "Leaving pldSetDebugFile=FALSE (Log file too long)");
    return FALSE;
  }
  // The copy includes the terminator.
  memcpy(g_file, name, len + 1);
  pldLog(4, "Leaving pldSetDebugFile=TRUE");
  return TRUE;
}

BOOL pldGetDebugFile(char* buffer, unsigned size) {
  size_t len = strlen(g_file);
  // The buffer must hold the name plus its terminator. A buffer that is too short but not empty
  // gets an empty string.
  if (!buffer || size < len + 1) {
    if (buffer && size > 0) buffer[0] = 0;
    pldLog(4, "Leaving pldGetDebugFile=FALSE (Buffer too small)");
    return FALSE;
  }
  memcpy(buffer, g_file, len + 1);
  return TRUE;
}

void pldDeleteDebugFile() { DeleteFileA(g_file); }
