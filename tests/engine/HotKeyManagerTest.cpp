// Stepping to the previous and next desktop, with and without wrap-around.
#include <gtest/gtest.h>
#include "HotKeyManager.h"

// Desktops run from 0 to count - 1 and -1 means there is no step; with wrap, 0 steps back to 4 of
// 5, a single desktop steps to itself, and zero desktops give -1 either way.
TEST(HotKeyManager, PreviousAndNextDesktopWrapOnlyWhenAsked) {
  struct Case { int current, count; bool wrap; int previous, next; } cases[] = {
      {0, 5, false, -1, 1}, {0, 5, true, 4, 1}, {4, 5, false, 3, -1}, {4, 5, true, 3, 0},
      {2, 5, false, 1, 3},  {0, 1, true, 0, 0}, {0, 1, false, -1, -1}, {0, 0, true, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CHotKeyManager::PreviousDesktop(c.current, c.count, c.wrap), c.previous) << c.current << "/" << c.count;
    EXPECT_EQ(CHotKeyManager::NextDesktop(c.current, c.count, c.wrap), c.next) << c.current << "/" << c.count;
  }
}
