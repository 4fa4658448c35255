/*
 * Pure layout arithmetic: a count check shared by all helpers, equal-width panes across the client
 * rectangle, and hit-testing that reuses PaneRect so clicks and drawing always agree.
 */
#include "PagerLayout.h"
#include "plWire.h"

namespace pager {

int PaneCount(int desktops) { return desktops >= 1 && desktops <= PL_MAX_DESKTOPS ? desktops : kFallbackDesktops; }

RECT PaneRect(const RECT& client, int desktops, int i) {
  const int n = PaneCount(desktops);
  const int w = (client.right - client.left) / n;
  RECT r = client;
  r.left = client.left + i * w;
  // The last pane takes the remainder: width 200 with 3 desktops gives w = 66 and panes 0-66,
  // 66-132, 132-200.
  r.right = i == n - 1 ? client.right : r.left + w;
  return r;
}

int PaneFromPoint(const RECT& client, int desktops, int x) {
  // Unlike PaneCount, no fallback here; a client narrower than the desktop count would make w
  // zero, so it yields 0.
  if (desktops < 1 || desktops > PL_MAX_DESKTOPS || client.right - client.left < desktops) return 0;
  for (int i = 0; i < desktops; ++i) {
    RECT r = PaneRect(client, desktops, i);
    if (x >= r.left && x < r.right) return i + 1;
  }
  return 0;
}

int BandWidth(int desktops) { return kPaneWidth * PaneCount(desktops); }

}  // namespace pager
