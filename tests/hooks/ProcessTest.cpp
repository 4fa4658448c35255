// Parent processes and ancestry: both lookup routes against a child process of the test, and the
// walk's end on loops of reused process ids.
#include "HooksTestSupport.h"
#include "ProcessChain.h"
#include "TestSupport.h"
#include "plHooks.h"
#include <gtest/gtest.h>
#include <map>

namespace {

// Runs the body with the shared platform code set to platform, then restores it.
class PlatformRoute : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    plhInit();
    saved_ = plhGetPlatform();
    plt::SharedSection()->m_nPlatform = GetParam();
  }
  void TearDown() override { plt::SharedSection()->m_nPlatform = saved_; }
  int saved_ = 0;
};

TEST_P(PlatformRoute, ParentAndAncestry) {
  plt::Process child("\"" + plt::BinPath("plHooksProbe.exe") + "\" sleep 30000", false);
  ASSERT_TRUE(child.Running());
  DWORD self = GetCurrentProcessId();
  EXPECT_EQ(plhGetParentProcessId(child.Pid()), self);
  EXPECT_EQ(plhGetParentProcessId(0x7FFFFFFC), 0u);  // no such process

  struct Case {
    DWORD pid, ancestor;
    BOOL expected;
  } cases[] = {
      {self, self, TRUE},         {child.Pid(), child.Pid(), TRUE}, {child.Pid(), self, TRUE},
      {self, child.Pid(), FALSE}, {0, self, FALSE},                 {0, 0, FALSE},
      {self, 0, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plhIsProcessOrAncestor(c.pid, c.ancestor), c.expected) << c.pid << " <- " << c.ancestor;
}

INSTANTIATE_TEST_SUITE_P(Routes, PlatformRoute, ::testing::Values(PLH_PLATFORM_XP, PLH_PLATFORM_NT4),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == PLH_PLATFORM_NT4 ? std::string("NtQuery") : std::string("Toolhelp");
                         });

TEST(ProcessChain, EndsOnLoopsOfReusedIds) {
  // 40 -> 8 -> 12 -> 16 -> 8 (12's parent id was reused by a process that descends from 8).
  std::map<DWORD, DWORD> parents{{40, 8}, {8, 12}, {12, 16}, {16, 8}, {4, 4}};
  int lookups = 0;
  auto parentOf = [&](DWORD pid) {
    ++lookups;
    auto it = parents.find(pid);
    return it == parents.end() ? 0u : it->second;
  };
  struct Case {
    DWORD pid, ancestor;
    BOOL expected;
  } cases[] = {{40, 16, TRUE}, {40, 100, FALSE}, {16, 40, FALSE}, {4, 4, TRUE}, {4, 8, FALSE}, {99, 0, FALSE}};
  for (const Case& c : cases) {
    lookups = 0;
    EXPECT_EQ(plhChainContains(c.pid, c.ancestor, parentOf), c.expected) << c.pid << " <- " << c.ancestor;
    EXPECT_LE(lookups, 5);
  }
}

TEST(ProcessChain, EndsAfterTheDepthBound) {
  int lookups = 0;
  auto parentOf = [&](DWORD pid) {
    ++lookups;
    return pid + 4;  // an endless chain of distinct ids
  };
  EXPECT_FALSE(plhChainContains(4, 0, parentOf));
  EXPECT_EQ(lookups, PLH_MAX_PROCESS_DEPTH);
}

}  // namespace
