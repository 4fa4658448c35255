/*
 * Catches hardware faults by linking a registration record by hand into the thread's exception
 * chain at fs:0, and returns to the guard through __builtin_setjmp and __builtin_longjmp; C++
 * exceptions are caught by an ordinary try. pldSehRun pushes the record, runs the body and unlinks
 * the record on every way out. SehHandler fills in the code and address, unwinds the inner frames
 * and jumps back into pldSehRun, which then returns FALSE. pldReportException writes the log lines
 * that the guard templates emit after a failure.
 */
#include "SehGuard.h"
#include "plDebug.h"
#include <intrin.h>
#include <exception>

namespace {

// A registration record on the guard's own stack frame, linked at the head of the thread's
// exception chain (fs:0) while the guarded body runs.
struct SehRecord {
  // prev and handler come first, in the layout the system expects of a chain entry, so a pointer
  // to the record can stand in fs:0.
  SehRecord* prev;
  void* handler;
  void* jump[5];  // __builtin_setjmp buffer
  DWORD code;
  void* address;
};

EXCEPTION_DISPOSITION __cdecl SehHandler(EXCEPTION_RECORD* rec, void* frame, CONTEXT*, void*) {
  // During an unwind pass the handler is only informed, so it does nothing and lets the search go
  // on.
  if (rec->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  // frame is the record this handler was registered with, so the rest of SehRecord can be reached
  // from it.
  auto* reg = static_cast<SehRecord*>(frame);
  reg->code = rec->ExceptionCode;
  reg->address = rec->ExceptionAddress;
  // Let the handlers of inner frames clean up, then drop our own record and jump home.
  RtlUnwind(frame, nullptr, rec, nullptr);
  // The record is unlinked before the jump, so a later fault is not routed to a jump buffer whose
  // setjmp has already returned.
  __writefsdword(0, reinterpret_cast<DWORD>(reg->prev));
  __builtin_longjmp(reg->jump, 1);
}

}  // namespace

__attribute__((noinline)) BOOL pldSehRun(void (*fn)(void*), void* ctx, DWORD* code, void** address) {
  // volatile keeps the code and address written by the handler visible after the longjmp lands
  // here.
  volatile SehRecord rec{};
  rec.prev = reinterpret_cast<SehRecord*>(__readfsdword(0));
  rec.handler = reinterpret_cast<void*>(&SehHandler);
  if (__builtin_setjmp(const_cast<void**>(rec.jump)) == 0) {
    // The record is linked only after setjmp has filled the buffer, so the handler never jumps
    // through an unfilled one.
    __writefsdword(0, reinterpret_cast<DWORD>(&rec));
    bool thrown = true;
    try {
      fn(ctx);
      thrown = false;
    } catch (const std::exception& e) {
      // The record is unlinked before logging, so a fault inside the log is not sent back to this
      // frame's jump buffer.
      __writefsdword(0, reinterpret_cast<DWORD>(rec.prev));
      pldLog(1, "C++ exception: %s", e.what());
    } catch (...) {
      __writefsdword(0, reinterpret_cast<DWORD>(rec.prev));
      pldLog(1, "C++ exception of no known type");
    }
    if (thrown) {
      if (code) *code = PLD_CPP_EXCEPTION;
      if (address) *address = nullptr;
      return FALSE;
    }
    __writefsdword(0, reinterpret_cast<DWORD>(rec.prev));
    return TRUE;
  }
  // Reached only through the handler's longjmp, which has already unlinked the record.
  if (code) *code = rec.code;
  if (address) *address = rec.address;
  return FALSE;
}

void pldReportException(GuardForm form, DWORD code, void*, unsigned line, const char* file) {
  // Both forms write the same line at levels 1 and 0, and only the procedural form adds the
  // process command line. The address is not written.
  if (form == GuardForm::Procedural) {
    const char* cmd = GetCommandLineA();
    pldLog(1, "Exception %08X caught at line %u in file %s (%s)", unsigned(code), line, file, cmd);
    pldLog(0, "Exception %08X caught at line %u in file %s (%s)", unsigned(code), line, file, cmd);
  } else {
    pldLog(1, "Exception %08X caught at line %u in file %s", unsigned(code), line, file);
    pldLog(0, "Exception %08X caught at line %u in file %s", unsigned(code), line, file);
  }
}
