// The pager's screenshot store: for each desktop slot (0-9) a 64 x 64 picture of the screen as it
// looked when that desktop was last left or entered. Module-wide, used on the taskbar's thread only.
#pragma once
#include <windows.h>

namespace pager {

constexpr int kShotSlots = 10;
constexpr int kShotSize = 64;

// Copies the whole screen, scaled down, into slot i; a failure keeps the slot as it was.
bool StoreScreenShot(int slot);
// Stretches slot i's picture into rect of dc; false when the slot holds none.
bool DrawStoredShot(HDC dc, const RECT& rect, int slot);
bool HasScreenShot(int slot);
// Forgets every picture (the main program restarted: they are stale).
void DropScreenShots();

}  // namespace pager
