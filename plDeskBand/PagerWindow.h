// CPagerWindow: the band's window inside the taskbar: one pane per desktop (its screenshot, the
// locked picture or its name), a 1-second timer that follows the main program's start, restart
// and end, and the clicks that ask the main program to switch or to show a desktop's menu. It
// only reads the main window's published properties and posts to it; it never waits on it.
// Runs on the taskbar's thread.
#pragma once
#include <windows.h>
#include <functional>
#include "framework/Handles.h"
#include "framework/Window.h"

#define PLDB_CLASS_NAME "QRWPLDeskBandClass"

namespace pager {
// The main program's message-handler window while it runs (its mutex exists), else null.
HWND FindMain();
// Its published number of desktops; 0 without a window or with a value out of range.
int DesktopsOf(HWND main);
}  // namespace pager

class CPagerWindow : public CWindow {
 public:
  // onFocus reports focus changes of the window to the band's site.
  explicit CPagerWindow(std::function<void(bool)> onFocus) : onFocus_(std::move(onFocus)) {}
  bool CreateIn(HWND parent);
  void SetFloating(bool floating) { floating_ = floating; }
  // Posts WM_CLOSE to the window that holds the band's site (a floating band is not supported).
  void CloseFloatingHost(const char* reason);

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnCreate();
  void OnTimer();
  void OnRetake();
  void OnPaint();
  void RedrawPanes();
  void DrawDesktop(HDC dc, HWND main, int i);
  bool DrawScreenShot(HDC dc, HWND main, const RECT& pane, int i);
  void DrawNotStarted(HDC dc);
  void OnLeftClick(int x);
  void OnRightClick(int x);
  void OfferStart();
  RECT Client() const;

  std::function<void(bool)> onFocus_;
  bool floating_ = false;
  HWND lastMain_ = nullptr;
  int retake_ = -1;  // the desktop whose picture is taken again
  UniqueGdi font_;
};
