// Geometry of the pager: panes side by side, one per desktop, and the band's sizes. Pure
// arithmetic, no window.
#pragma once
#include <windows.h>

namespace pager {

constexpr int kFallbackDesktops = 5;  // while the main program has not published its count
constexpr int kPaneWidth = 40;        // the band's width per desktop
constexpr int kBandHeight = 30;

// Panes laid out for n desktops: n itself, or the fallback when n is not a desktop count.
int PaneCount(int desktops);
// Pane i of the client rectangle: equal widths, the last one reaching the right edge.
RECT PaneRect(const RECT& client, int desktops, int i);
// 1-based number of the pane under x, by the same rectangles as PaneRect; 0 when no desktop
// count is known or x lies outside every pane.
int PaneFromPoint(const RECT& client, int desktops, int x);
// Width the band asks for: kPaneWidth per pane.
int BandWidth(int desktops);

}  // namespace pager
