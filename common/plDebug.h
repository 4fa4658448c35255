// Diagnostic log: one time-stamped line per call, filtered by a per-module level; level 0 goes to
// the always-on exception log. One instance per loaded module; no locks (open-append-close per line).
#pragma once
#include <windows.h>
#include <stdio.h>  // __MINGW_PRINTF_FORMAT, va_list

#define PLD_EXCEPTION_LOG "c:\\plexcept.log"
#define PLD_DEFAULT_LOG "c:\\pl.log"
#define PLD_MAX_FILE 1024

void pldLog(unsigned level, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
void pldLogV(unsigned level, const char* format, va_list args);
void pldSetDebugLevel(unsigned level);
unsigned pldGetDebugLevel();
BOOL pldSetDebugFile(const char* name);
BOOL pldGetDebugFile(char* buffer, unsigned size);
void pldDeleteDebugFile();
