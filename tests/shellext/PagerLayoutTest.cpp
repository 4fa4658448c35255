// Pane geometry of the pager: a click lands on the pane that is drawn under it.
#include <gtest/gtest.h>
#include "PagerLayout.h"

namespace {

struct Case {
  int width, desktops, x, pane;
};

TEST(PagerLayout, ClickHitsThePaneDrawnUnderIt) {
  const Case cases[] = {
      {162, 4, 0, 1},   {162, 4, 39, 1},  {162, 4, 40, 2},  {162, 4, 41, 2},
      {162, 4, 120, 4}, {162, 4, 160, 4}, {162, 4, 161, 4},  // the last pane reaches the right edge
      {162, 4, 162, 0}, {162, 4, -1, 0},                     // outside the band
      {200, 5, 79, 2},  {200, 5, 80, 3},                     // equal panes, no drift at the edges
      {200, 0, 50, 0},                                       // count not published yet
      {3, 4, 1, 0},                                          // narrower than one pixel per pane
  };
  for (const Case& c : cases) {
    RECT client{0, 0, c.width, 30};
    EXPECT_EQ(pager::PaneFromPoint(client, c.desktops, c.x), c.pane)
        << c.width << " px, " << c.desktops << " desktops, x " << c.x;
    if (c.pane > 0) {
      RECT r = pager::PaneRect(client, c.desktops, c.pane - 1);
      EXPECT_TRUE(c.x >= r.left && c.x < r.right) << "x " << c.x << " is inside the drawn pane";
    }
  }
}

TEST(PagerLayout, PanesCoverTheBandAndFallBackToFiveDesktops) {
  RECT client{0, 0, 203, 30};
  for (int desktops : {0, 1, 3, 9, 12}) {
    const int n = pager::PaneCount(desktops);
    EXPECT_EQ(n, desktops >= 1 && desktops <= 9 ? desktops : 5);
    EXPECT_EQ(pager::BandWidth(desktops), 40 * n);
    int left = 0;
    for (int i = 0; i < n; ++i) {
      RECT r = pager::PaneRect(client, desktops, i);
      EXPECT_EQ(r.left, left) << "pane " << i << " of " << n << " follows the previous one";
      left = r.right;
    }
    EXPECT_EQ(left, 203) << n << " panes end at the right edge";
  }
}

}  // namespace
