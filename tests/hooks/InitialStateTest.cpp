// The shared section's static values, seen before anything has called plhInit. Runs as its own
// executable: the section keeps its values as long as any process maps the library.
#include "HooksTestSupport.h"
#include "plHooks.h"
#include <gtest/gtest.h>

TEST(PlHooksInitialState, StaticValuesHoldUntilInit) {
  if (DWORD other = plt::OtherProcessWithModule("plHooks.dll"))
    GTEST_SKIP() << "process " << other << " still maps plHooks.dll, so the section is not fresh";
  const PlhShared* s = plt::SharedSection();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(plhGetPlatform(), PLH_PLATFORM_UNKNOWN);
  EXPECT_EQ(s->m_nNumberOfDesktops, 9);
  EXPECT_EQ(plhGetCurrentDesktop(), 0);
  EXPECT_TRUE(s->m_bOrphanTracking);
  EXPECT_TRUE(s->m_bWindowExtension);
  EXPECT_FALSE(plhHooking());
  EXPECT_FALSE(plhSwitching());
  EXPECT_EQ(plhGetPLMessage(), 0u);
  EXPECT_EQ(s->m_hWinProcHook, nullptr);
  EXPECT_EQ(s->m_hMsgProcHook, nullptr);
  EXPECT_EQ(s->m_hCbtHook, nullptr);
  EXPECT_EQ(s->m_dwPLProcessId, 0u);
  EXPECT_FALSE(plhIsPlurana());
  EXPECT_FALSE(plhIsPluranaWindow(nullptr));  // no process id yet: must not match "no window"
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(plhGetDesktopTitle(i), "") << i;
  EXPECT_STREQ(s->m_szModule, "");
  EXPECT_STREQ(plhGetCommandLineBuffer(), "");
  static const BYTE zero[PLH_MEMORY_BLOCK_SIZE] = {};
  EXPECT_EQ(memcmp(plhGetMemoryBlock(), zero, sizeof(zero)), 0);
}
