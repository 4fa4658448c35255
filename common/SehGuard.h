// Fault guard: runs a body so that a hardware fault inside it (access violation, divide by zero,
// ...) or a C++ exception thrown out of it is caught, reported to both logs, and turned into the
// caller's failure value. Every entry point (window and dialog procedures, thread procedures, COM
// methods, hook procedures) runs its body under one. Frame-based for hardware faults (a
// registration record on the guard's own frame), so it nests and works per thread. Frames skipped
// by a caught hardware fault run no destructors: keep resources outside guarded bodies (a C++
// exception unwinds normally, running them).
#pragma once
#include <windows.h>
#include <type_traits>
#include <utility>

// The code reported for a C++ exception (the one Windows compilers give them).
constexpr DWORD PLD_CPP_EXCEPTION = 0xE06D7363;

// Runs fn(ctx) under the guard. Returns TRUE when it finished, FALSE when a fault or a C++ exception
// was caught; then *code receives the exception code (PLD_CPP_EXCEPTION for a C++ exception, whose
// text is logged at level 1) and *address the faulting address.
BOOL pldSehRun(void (*fn)(void*), void* ctx, DWORD* code, void** address);

enum class GuardForm {
  Procedural,  // "Exception %08X caught at line %u in file %s (%s)" with the command line
  Class        // "Exception %08X caught at line %u in file %s" (class-based code)
};
// Writes the report at level 1 and level 0.
void pldReportException(GuardForm form, DWORD code, void* address, unsigned line, const char* file);

template <class R, class F>
R pldGuarded(GuardForm form, const char* file, unsigned line, R fail, F&& body) {
  using Body = std::remove_reference_t<F>;
  struct Ctx { Body* body; R result; } ctx{&body, fail};
  DWORD code = 0;
  void* address = nullptr;
  if (!pldSehRun([](void* p) { auto* c = static_cast<Ctx*>(p); c->result = (*c->body)(); }, &ctx, &code, &address)) {
    pldReportException(form, code, address, line, file);
    return fail;
  }
  return ctx.result;
}

template <class F>
void pldGuardedVoid(GuardForm form, const char* file, unsigned line, F&& body) {
  DWORD code = 0;
  void* address = nullptr;
  using Body = std::remove_reference_t<F>;
  if (!pldSehRun([](void* p) { (*static_cast<Body*>(p))(); }, const_cast<void*>(static_cast<const void*>(&body)), &code, &address))
    pldReportException(form, code, address, line, file);
}

// Class-based code (pl.exe, shell extensions): PL_GUARD(FALSE, [&] { ...; return TRUE; })
#define PL_GUARD(fail, ...) pldGuarded(GuardForm::Class, __FILE__, __LINE__, (fail), __VA_ARGS__)
#define PL_GUARD_VOID(...) pldGuardedVoid(GuardForm::Class, __FILE__, __LINE__, __VA_ARGS__)
// Procedural modules (log, hooks library)
#define PLD_GUARD(fail, ...) pldGuarded(GuardForm::Procedural, __FILE__, __LINE__, (fail), __VA_ARGS__)
#define PLD_GUARD_VOID(...) pldGuardedVoid(GuardForm::Procedural, __FILE__, __LINE__, __VA_ARGS__)
