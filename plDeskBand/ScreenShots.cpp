/*
 * Keeps one memory DC per slot in a module-wide array, each holding a kShotSize-square bitmap.
 * StoreScreenShot fills a slot from the display, and DrawStoredShot stretches it into a pane.
 * DropScreenShots and the static Cleanup object release every slot.
 */
#include "ScreenShots.h"
#include "plDebug.h"

namespace pager {
namespace {

struct Slot {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;     // selected into dc
  HGDIOBJ original = nullptr;   // dc's own bitmap, put back before bitmap is deleted
  int width = 0, height = 0;
};
Slot g_slots[kShotSlots];

void Clear(Slot& s) {
  if (s.dc) {
    // The DC's original bitmap is restored before DeleteDC, so the screenshot bitmap is no longer
    // selected when it is deleted. The slot is then zeroed, so HasScreenShot reports false.
    if (s.original) SelectObject(s.dc, s.original);
    DeleteDC(s.dc);
  }
  if (s.bitmap) DeleteObject(s.bitmap);
  s = Slot{};
}

// Frees the store when the module unloads.
struct Cleanup {
  ~Cleanup() { DropScreenShots(); }
} g_cleanup;

}  // namespace

bool StoreScreenShot(int slot) {
  if (slot < 0 || slot >= kShotSlots) return false;
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) {
    pldLog(1, "CDeskBand::StoreScreenShot: Failed to get screen DC");
    return false;
  }
  Slot& s = g_slots[slot];
  bool ok = false;
  // A slot's DC is kept across stores; only its bitmap is replaced.
  if (!s.dc) s.dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = s.dc ? CreateCompatibleBitmap(screen, kShotSize, kShotSize) : nullptr;
  if (!s.dc) {
    pldLog(1, "CDeskBand::StoreScreenShot: Failed to get screenshot DC");
  } else if (!bitmap) {
    pldLog(1, "CDeskBand::StoreScreenShot: Failed to create screenshot bitmap");
  } else {
    HGDIOBJ previous = SelectObject(s.dc, bitmap);
    SetStretchBltMode(s.dc, HALFTONE);
    SetBrushOrgEx(s.dc, 0, 0, nullptr);
    // The whole screen is squeezed into a square, so the aspect ratio is not kept: 1024 x 768
    // becomes 64 x 64.
    if (!StretchBlt(s.dc, 0, 0, kShotSize, kShotSize, screen, 0, 0, GetDeviceCaps(screen, HORZRES),
                    GetDeviceCaps(screen, VERTRES), SRCCOPY)) {
      pldLog(1, "CDeskBand::StoreScreenShot: Failed to scale bitmap");
      SelectObject(s.dc, previous);  // the old picture stays
      DeleteObject(bitmap);
    } else {
      // The original is recorded on the first successful store only. Later, previous is the old
      // screenshot, which is deleted next.
      if (!s.original) s.original = previous;
      if (s.bitmap) DeleteObject(s.bitmap);
      s.bitmap = bitmap;
      s.width = s.height = kShotSize;
      ok = true;
    }
  }
  DeleteDC(screen);
  return ok;
}

// Out-of-range slots read as empty instead of indexing past the array.
bool HasScreenShot(int slot) { return slot >= 0 && slot < kShotSlots && g_slots[slot].bitmap && g_slots[slot].width > 0; }

bool DrawStoredShot(HDC dc, const RECT& rect, int slot) {
  if (!HasScreenShot(slot)) return false;
  const Slot& s = g_slots[slot];
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  return StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, s.dc, 0, 0, s.width,
                    s.height, SRCCOPY) != FALSE;
}

void DropScreenShots() {
  for (Slot& s : g_slots) Clear(s);
}

}  // namespace pager
