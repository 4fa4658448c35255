// The pager desk band in the band host next to a running pl.exe: one pane per desktop, the
// current one framed, clicks switching, screenshots per desktop, and the band outliving pl.exe.
#include <gtest/gtest.h>
#include <vector>
#include "E2e.h"
#include "PagerLayout.h"
#include "ShellExt.h"

namespace {

// Size request passed to every band host.
constexpr char kBandSize[] = "w=400 h=60";

// MapWindowPoints with a count of 2 treats the RECT as its two corner POINTs, giving the band's
// client area in screen coordinates.
RECT ClientOnScreen(HWND band) {
  RECT r{};
  GetClientRect(band, &r);
  MapWindowPoints(band, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Converts the pane from PaneRect, which is in client coordinates, into screen coordinates the
// same way, so it can index a Shot of the client area.
RECT PaneOnScreen(HWND band, int desktops, int i) {
  RECT client{};
  GetClientRect(band, &client);
  RECT pane = pager::PaneRect(client, desktops, i);
  MapWindowPoints(band, nullptr, reinterpret_cast<POINT*>(&pane), 2);
  return pane;
}

// The screen's pixels of a rectangle, read in one copy (row after row, 0x00RRGGBB).
struct Shot {
  // Screen coordinates of the captured area; At subtracts its corner.
  RECT rect{};
  std::vector<DWORD> pixels;
  // Row-major index with the rectangle's width as the stride. There is no bounds check, so callers
  // must pass a point inside rect. A failed capture returns 0.
  DWORD At(int x, int y) const {
    return pixels.empty() ? 0 : pixels[size_t(y - rect.top) * (rect.right - rect.left) + (x - rect.left)];
  }
};
// Copies a screen rectangle into a 32-bit DIB section. The negative height makes it top-down, so
// row 0 is the top row, as At expects. If the DIB cannot be created, pixels stays empty.
Shot Capture(const RECT& r) {
  Shot shot;
  shot.rect = r;
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // GdiFlush makes sure the blit has finished before the bits are read.
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    shot.pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + size_t(w) * h);
    // The bitmap is selected out before DeleteObject, because a bitmap still selected into a DC is
    // not deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

// Converts a COLORREF, which has red in the low byte, to the DIB's 0x00RRGGBB order. For example,
// RGB(255,0,0), which is 0x0000FF, becomes 0xFF0000.
DWORD Rgb(COLORREF c) { return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c); }

// The pane's outer left column is in the selection colour.
bool Framed(const Shot& shot, HWND band, int desktops, int i) {
  // Samples one pixel: the pane's left column at half its height. The mask drops the DIB's top
  // byte.
  RECT p = PaneOnScreen(band, desktops, i);
  return (shot.At(p.left, (p.top + p.bottom) / 2) & 0xFFFFFF) == Rgb(GetSysColor(COLOR_HIGHLIGHT));
}

// The one framed pane, -1 for none, -2 for several.
int FramedPane(HWND band, int desktops) {
  // Takes one capture of the whole client area, so every pane is judged on the same frame. A
  // second framed pane returns -2 at once.
  Shot shot = Capture(ClientOnScreen(band));
  int framed = -1;
  for (int i = 0; i < desktops; ++i)
    if (Framed(shot, band, desktops, i)) {
      if (framed >= 0) return -2;
      framed = i;
    }
  return framed;
}

// Mean red and blue of the pane's inside.
struct Tint {
  int red = 0, blue = 0;
};
Tint PaneTint(HWND band, int desktops, int i) {
  RECT p = PaneOnScreen(band, desktops, i);
  // Shrinks the pane by 4 pixels on each side to keep the frame out of the average.
  InflateRect(&p, -4, -4);
  Shot shot = Capture(p);
  Tint t;
  // The comma operator adds both channels in one statement.
  for (DWORD px : shot.pixels) t.red += (px >> 16) & 0xFF, t.blue += px & 0xFF;
  // An empty capture leaves both means at 0.
  if (!shot.pixels.empty()) t.red /= int(shot.pixels.size()), t.blue /= int(shot.pixels.size());
  return t;
}

// The middle of the screen shows this colour (0xRRGGBB): a window has painted itself.
bool ScreenShows(DWORD rgb) {
  // A 1×1 capture at (640,400), which lies inside the 1280×850 test windows at the origin.
  return plt::WaitUntil([&] { return (Capture(RECT{640, 400, 641, 401}).At(640, 400) & 0xFFFFFF) == rgb; }, 10000);
}

void ClickPane(HWND band, int desktops, int i) {
  RECT client{};
  GetClientRect(band, &client);
  RECT pane = pager::PaneRect(client, desktops, i);
  // Mouse messages carry client coordinates, which is what PaneRect returns, so no mapping is
  // needed. The messages are posted, so the function returns before the band acts.
  LPARAM at = MAKELPARAM((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
  PostMessageA(band, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(band, WM_LBUTTONUP, 0, at);
}

// Waits until the band has given pl.exe its window; the host, standing in for the taskbar, is
// then made global so that it stays on screen at every switch.
bool BandRegisteredWith(HWND main, HWND band) {
  // Short-circuits: the move to the global desktop is asked only once the property names this
  // band. It succeeds only when Ask returns 0.
  return plt::WaitUntil([&] { return HWND(GetPropA(main, PL_PROP_DESKBAND_WINDOW)) == band; }, 10000) &&
         e2e::Ask(main, PL_WM_MOVE_WINDOW, WPARAM(GetAncestor(band, GA_ROOT)), PL_GLOBAL_DESKTOP) == 0;
}

class Pager : public testing::Test {
 protected:
  void SetUp() override { plt::ResetStoredState(); }
  shx::Registered registered_;
};

TEST_F(Pager, CurrentPaneIsFramedAndFollowsSwitchesAndClicks) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  shx::BandHost host(kBandSize);
  HWND band = host.Band();
  ASSERT_TRUE(band);
  ASSERT_TRUE(BandRegisteredWith(pl.Window(), band));
  // FramedPane counts from 0, so 0 is desktop 1.
  EXPECT_TRUE(plt::WaitUntil([&] { return FramedPane(band, 5) == 0; }, 20000)) << "desktop 1 framed, alone";

  // Pane index 2 is desktop 3.
  ClickPane(band, 5, 2);
  EXPECT_TRUE(e2e::WaitCurrent(3)) << "a click on the third pane switches to desktop 3";
  EXPECT_TRUE(plt::WaitUntil([&] { return FramedPane(band, 5) == 2; }, 20000)) << FramedPane(band, 5);

  EXPECT_TRUE(e2e::SwitchTo(2)) << "a switch from elsewhere";
  EXPECT_TRUE(plt::WaitUntil([&] { return FramedPane(band, 5) == 1; }, 20000)) << FramedPane(band, 5);

  host.Ask("floating");
  EXPECT_TRUE(host.Proc().WaitExit(10000)) << "a floating band closes its host window";
}

TEST_F(Pager, EachPaneShowsItsDesktopAsLastSeen) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  shx::BandHost host(kBandSize);
  HWND band = host.Band();
  ASSERT_TRUE(band && BandRegisteredWith(pl.Window(), band));
  e2e::TestApp app;
  // The red window covers the sampled point, so ScreenShows confirms desktop 1 has painted before
  // the switch.
  ASSERT_TRUE(app.Create("window name=red color=FF0000 x=0 y=0 w=1280 h=850"));
  ASSERT_TRUE(ScreenShows(0xFF0000));

  ClickPane(band, 5, 1);
  ASSERT_TRUE(e2e::WaitCurrent(2));
  ASSERT_TRUE(app.Create("window name=blue color=0000FF x=0 y=0 w=1280 h=850"));
  ASSERT_TRUE(ScreenShows(0x0000FF));
  ClickPane(band, 5, 0);  // takes desktop 2's picture first
  ASSERT_TRUE(e2e::WaitCurrent(1));

  Tint one, two;
  EXPECT_TRUE(plt::WaitUntil([&] {
    one = PaneTint(band, 5, 0);
    two = PaneTint(band, 5, 1);
    // Each pane must lean clearly, by more than 80, towards its own desktop's colour.
    return one.red > one.blue + 80 && two.blue > two.red + 80;
  }, 20000)) << "pane 1 red " << one.red << " blue " << one.blue << "; pane 2 red " << two.red << " blue " << two.blue
             ;
}

TEST_F(Pager, BandOutlivesPluranaAndFindsItsNextStart) {
  ASSERT_TRUE(registered_.ok);
  // Set before any pl.exe starts, so the first start already has three desktops.
  plt::SetDword("Settings", "DeskCount", 3);
  shx::BandHost host(kBandSize);
  HWND band = host.Band();
  ASSERT_TRUE(band);
  // Without pl.exe the band asks for 200 pixels, five panes of 40. With three desktops it asks
  // 120, as checked below.
  EXPECT_NE(host.Ask("info").find("min=200,30 max=-1,-1 integral=40,30 actual=200,30"), std::string::npos)
      << "without pl.exe the band asks room for five panes: " << host.Ask("info");

  RECT client = ClientOnScreen(band);
  const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
  const COLORREF notStarted = RGB(236, 236, 236);  // inside the not-started picture
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    ASSERT_TRUE(BandRegisteredWith(pl.Window(), band));
    EXPECT_TRUE(plt::WaitUntil([&] { return FramedPane(band, 3) == 0; }, 20000));
    EXPECT_NE(host.Ask("info").find("min=120,30"), std::string::npos) << host.Ask("info");
    ASSERT_TRUE(pl.Close());
  }
  EXPECT_TRUE(plt::WaitUntil([&] { return Capture(RECT{cx, cy, cx + 1, cy + 1}).At(cx, cy) == Rgb(notStarted); }, 20000))
      << "the not-started picture";

  plt::Plurana again;
  ASSERT_TRUE(again.Started());
  ASSERT_TRUE(BandRegisteredWith(again.Window(), band)) << "the band finds the new message-handler window";
  EXPECT_TRUE(plt::WaitUntil([&] { return FramedPane(band, 3) == 0; }, 20000));
  ClickPane(band, 3, 2);
  EXPECT_TRUE(e2e::WaitCurrent(3)) << "clicks work with the new instance";

  // Releasing the band must leave the module able to unload.
  EXPECT_EQ(host.Ask("release"), "unload=S_OK") << "the module can unload once the band is released";
}

BOOL CALLBACK AddChildText(HWND child, LPARAM p) {
  char text[1024] = {};
  // Uses a timeout so that a child that does not answer cannot hang the test. Texts are cut to fit
  // the 1024-byte buffer.
  SendMessageTimeoutA(child, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000, nullptr);
  *reinterpret_cast<std::string*>(p) += std::string(text) + "\n";
  // TRUE continues the enumeration over all children.
  return TRUE;
}

// The texts of a window's children (a message box's text and buttons).
std::string ChildTexts(HWND w) {
  std::string all;
  EnumChildWindows(w, AddChildText, reinterpret_cast<LPARAM>(&all));
  return all;
}

TEST_F(Pager, ControlMenuExplainsHowToShowThePagerAndOpensItsHelp) {
  const char kBox[] = "Plurana - Icon Positions", kViewer[] = "Plurana Help";
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  PostMessageA(pl.Window(), WM_COMMAND, 151, 0);  // "Show/Hide &Pager Control"
  HWND box = nullptr;
  ASSERT_TRUE(plt::WaitUntil([&] { return (box = plt::FindTopWindow(kBox)) != nullptr; }, 10000));
  // Each child text ends in a newline, which is why the button labels are checked as "OK\n" and
  // "Help\n".
  std::string texts = ChildTexts(box);
  for (const char* part : {"choose \"Plurana Virtual Desktops\" from the", "unchecking \"Lock Taskbar\"",
                           "or click on \"Help\"", "OK\n", "Help\n"})
    EXPECT_NE(texts.find(part), std::string::npos) << part << " in\n" << texts;
  ASSERT_TRUE(plt::ClickButton(box, "Help"));
  EXPECT_TRUE(plt::WaitUntil([&] { return plt::FindTopWindow(kViewer, 0, false) != nullptr; }, 20000))
      << "the help opens at the pager's page";
  // Closes every help viewer. It stops if one is still there after 5000, so the loop cannot spin
  // forever.
  while (HWND viewer = plt::FindTopWindow(kViewer, 0, false)) {
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    if (!plt::WaitUntil([&] { return !IsWindow(viewer); }, 5000)) break;
  }
}

}  // namespace
