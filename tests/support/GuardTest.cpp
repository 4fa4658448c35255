// The fault guard against real hardware faults: caught in the main thread and in worker threads,
// nested, leaving callees' own handlers alone, and reported in both logs while the process goes on.
#include "LogFiles.h"
#include "SeException.h"
#include "SehGuard.h"
#include "plDebug.h"
#include <gtest/gtest.h>
#include <new>
#include <thread>

namespace {

// Each test and each case deletes this file first, so line counts cover only its own reports.
const char* const kTestLog = "c:\\plsupport-guard.log";

// volatile forces a real load through null and a real division at run time, so each body raises a
// hardware fault instead of being folded at compile time.
int* volatile g_null = nullptr;
volatile int g_zero = 0;

int ReadNull() { return *g_null; }
int DivideByZero() { return 100 / g_zero; }

// Pairs a faulting body with the exception code its report must show.
struct Fault {
  const char* name;
  int (*body)();
  DWORD code;
};
const Fault kFaults[] = {
    {"null dereference", &ReadNull, EXCEPTION_ACCESS_VIOLATION},
    {"integer divide by zero", &DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
};

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(kTestLog);
    pldSetDebugFile(kTestLog);
    pldSetDebugLevel(1);
  }
  void TearDown() override {
    pldSetDebugLevel(0);
    pldSetDebugFile(PLD_DEFAULT_LOG);
    DeleteFileA(kTestLog);
  }
};

// Formats the expected report with the code, the line, and this file's fixed relative path. For
// example, the access-violation code printed with %08X gives "C0000005".
std::string Report(const char* form, DWORD code, unsigned line) {
  char text[256];
  snprintf(text, sizeof(text), form, unsigned(code), line, "tests/support/GuardTest.cpp");
  return text;
}

TEST_F(GuardTest, FaultsAreCaughtAndReportedInBothLogsInMainAndWorkerThreads) {
  // Four runs in all: each of the two faults, first on the main thread and then on a fresh worker
  // thread.
  for (bool worker : {false, true}) {
    for (const Fault& fault : kFaults) {
      SCOPED_TRACE(std::string(fault.name) + (worker ? " in a worker thread" : " in the main thread"));
      std::string exceptBefore = plt::LogText(PLD_EXCEPTION_LOG);
      // Deleting the debug log per case lets the single-line check count only this case's report.
      DeleteFileA(kTestLog);
      int result = 0;
      // The line is captured once, so the value passed to the guard and the one in the expected
      // report are the same number.
      const unsigned line = __LINE__;
      auto run = [&] { result = pldGuarded(GuardForm::Class, __FILE__, line, -1, fault.body); };
      // Joined before the checks, since the worker writes result through a reference.
      if (worker) std::thread(run).join();
      else run();
      EXPECT_EQ(result, -1);

      std::string expected = Report("Exception %08X caught at line %u in file %s", fault.code, line);
      std::vector<std::string> lines = plt::LogLines(kTestLog);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(plt::MessageOf(lines[0]), expected);
      // The exception log may already hold text, so only the appended tail is searched. The ": "
      // and "\r\n" around the expected text require it to end a line after a prefix.
      std::string added = plt::LogText(PLD_EXCEPTION_LOG).substr(exceptBefore.size());
      EXPECT_EQ(plt::CountOf(added, ": " + expected + "\r\n"), 1u) << added;
    }
  }
}

TEST_F(GuardTest, ProceduralFormNamesTheProcessCommandLine) {
  const unsigned line = __LINE__;
  // With the procedural form the fallback is FALSE, and the report must carry the process command
  // line in parentheses after the usual text.
  EXPECT_FALSE(pldGuarded(GuardForm::Procedural, __FILE__, line, FALSE, [] { return ReadNull() == 0; }));
  std::string expected = Report("Exception %08X caught at line %u in file %s", EXCEPTION_ACCESS_VIOLATION, line) +
                         " (" + GetCommandLineA() + ")";
  std::vector<std::string> lines = plt::LogLines(kTestLog);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(plt::MessageOf(lines[0]), expected);
}

TEST_F(GuardTest, ManyFaultsInAWorkerThreadAllCaught) {
  // Level 0 keeps 300 reports out of the debug log. The guard must still return its fallback each
  // time.
  pldSetDebugLevel(0);
  int caught = 0;
  std::thread([&] {
    // Repeated faults on one thread show that each guard leaves that thread able to catch the next
    // fault.
    for (int i = 0; i < 300; ++i)
      if (PL_GUARD(-1, [] { return ReadNull(); }) == -1) ++caught;
  }).join();
  EXPECT_EQ(caught, 300);
  // The thread's exception chain is intact afterwards: a later fault is still caught.
  EXPECT_EQ(PL_GUARD(-1, [] { return DivideByZero(); }), -1);
}

TEST_F(GuardTest, NestedGuardsCatchAtTheInnermostAndTheOuterGoesOn) {
  int steps = 0;
  int outer = PL_GUARD(-1, [&] {
    int inner = PL_GUARD(-2, [&] {
      ++steps;
      return ReadNull();
    });
    // The inner guard returned its own fallback, -2, and the outer body went on. That is why steps
    // reaches 2 and the outer guard returns 7.
    EXPECT_EQ(inner, -2);
    ++steps;
    int again = PL_GUARD(-3, [] { return DivideByZero(); });
    EXPECT_EQ(again, -3);
    return 7;
  });
  EXPECT_EQ(outer, 7);
  EXPECT_EQ(steps, 2);
  // Two reports, one per fault, both caught by inner guards; the outer guard logs nothing.
  EXPECT_EQ(plt::LogLines(kTestLog).size(), 2u);

  // A fault after an inner guard has finished is the outer guard's.
  EXPECT_EQ(PL_GUARD(-1, [] {
    // This inner guard completes normally and its 1 is discarded. The null read after it must fall
    // to the outer guard, which returns -1.
    PL_GUARD(0, [] { return 1; });
    return ReadNull();
  }), -1);
}

TEST_F(GuardTest, CalleesOwnHandlersStillSeeTheirFaults) {
  BOOL bad = FALSE;
  BOOL finished = PL_GUARD(FALSE, [&] {
    // IsBadReadPtr handles its own fault on address 16 and returns nonzero. The guard must let
    // that handler run, so the body returns TRUE and nothing is logged.
    bad = IsBadReadPtr(reinterpret_cast<const void*>(16), 4);
    return TRUE;
  });
  EXPECT_TRUE(finished);
  EXPECT_TRUE(bad);
  EXPECT_EQ(plt::LogText(kTestLog), "");  // nothing reported
}

// A C++ exception out of a guarded body is an entry point's failure too: caught with its text,
// reported like a fault, the body's destructors run, and the guard's caller goes on.
TEST_F(GuardTest, CppExceptionsAreCaughtReportedAndUnwound) {
  // Each case pairs a function that throws with the first log line it must produce.
  struct Case {
    const char* name;
    void (*raise)();
    const char* logged;
  } cases[] = {
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, "C++ exception: std::bad_alloc"},
      {"an int", [] { throw 5; }, "C++ exception of no known type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(kTestLog);
    bool unwound = false;
    // Sets its flag when destroyed. A true flag after the guard proves the body's locals were
    // unwound.
    struct Flag {
      bool& flag;
      ~Flag() { flag = true; }
    };
    const unsigned line = __LINE__;
    int result = pldGuarded(GuardForm::Class, __FILE__, line, -1, [&] {
      Flag reset{unwound};
      c.raise();
      return 1;
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(unwound) << "the body's destructors ran";
    std::vector<std::string> lines = plt::LogLines(kTestLog);
    // The first line describes the C++ exception. The second is the usual "caught at line" report
    // with PLD_CPP_EXCEPTION as its code.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(plt::MessageOf(lines[0]), c.logged);
    EXPECT_EQ(plt::MessageOf(lines[1]), Report("Exception %08X caught at line %u in file %s", PLD_CPP_EXCEPTION, line));
  }
  EXPECT_EQ(PL_GUARD(-1, [] { return ReadNull(); }), -1);  // and the chain is intact
}

TEST(SeException, DescribesKnownCodesAndCopiesOnlyWhenItFits) {
  struct Case {
    DWORD code;
    const char* expected;
  } cases[] = {
      {EXCEPTION_ACCESS_VIOLATION, "Exception ACCESS_VIOLATION (0xc0000005) at address 0x00401000."},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, "Exception INT_DIVIDE_BY_ZERO (0xc0000094) at address 0x00401000."},
      {EXCEPTION_GUARD_PAGE, "Exception GUARD_PAGE (0x80000001) at address 0x00401000."},
      {EXCEPTION_STACK_OVERFLOW, "Exception STACK_OVERFLOW (0xc00000fd) at address 0x00401000."},
      {EXCEPTION_FLT_UNDERFLOW, "Exception FLT_UNDERFLOW (0xc0000093) at address 0x00401000."},
      {0xE06D7363, "Unknown exception."},
  };
  // A fixed address keeps the description predictable: 0x401000 prints as 0x00401000.
  const void* address = reinterpret_cast<const void*>(0x401000);
  for (const Case& c : cases) {
    CSeException e(c.code, address);
    EXPECT_EQ(e.GetSeCode(), c.code);
    EXPECT_EQ(e.Describe(), c.expected);
    char buffer[128];
    UINT help = 99;
    // Success must also set the help id to 0, overwriting the 99.
    EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof(buffer), &help));
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(help, 0u);
    size_t length = strlen(c.expected);
    // A buffer of exactly strlen bytes has no room for the terminator, so the copy is refused and
    // the buffer left empty; one byte more is enough.
    EXPECT_FALSE(e.GetErrorMessage(buffer, UINT(length), nullptr));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(e.GetErrorMessage(buffer, UINT(length + 1), nullptr));
  }
  int named = 0;
  // Scans 0x80000000 to 0x8000000F and 0xC0000000 to 0xC00000FF. Exactly 22 codes in those ranges
  // have names.
  for (DWORD code = 0x80000000; code < 0x80000010; ++code) named += CSeException::CodeName(code) != nullptr;
  for (DWORD code = 0xC0000000; code < 0xC0000100; ++code) named += CSeException::CodeName(code) != nullptr;
  EXPECT_EQ(named, 22);
}

}  // namespace
