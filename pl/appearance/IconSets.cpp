/*
 * Holds one icon record list per desktop slot, global slot included, and keeps each in step with
 * the registry under the slot's key. That key has a positions subkey with one 8-byte binary value
 * per icon name, plus a flag marking the stored set valid. Lookups go through Set, which hands out
 * an empty list for invalid slots, and First, which returns the earliest record with a given name.
 * An icon counts as on a desktop only when its record is not parked. A slot without the valid flag
 * loads empty, except the global one, which is built from the shell's desktop items.
 */
#include "IconSets.h"
#include <shlobj.h>
#include "DesktopFolder.h"
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plWire.h"

namespace {
constexpr const char* kPositionsKey = "Icon Positions";
constexpr const char* kValidValue = "IconPositionsValid";
constexpr LONG kGlobalSpacing = 75;
}  // namespace

// Slots count from 0 but keys from 1: slot 0 maps to Desktop1.
std::string IconSlotKey(int d) { return std::string(PL_REG_SETTINGS) + "\\Desktop" + std::to_string(d + 1); }

CIconSets::CIconSets(std::function<int()> deskCount) : deskCount_(std::move(deskCount)) {}

bool CIconSets::ValidSlot(int d) { return d >= 0 && d < PL_DESKTOP_SLOTS; }

std::vector<IconRecord>& CIconSets::Set(int d) {
  // Every invalid slot shares this one static list; it is cleared on each call, so anything a
  // caller pushed into it does not reach the next caller.
  static std::vector<IconRecord> none;
  none.clear();
  return ValidSlot(d) ? sets_[d] : none;
}

// The const form reuses the non-const one, so for an invalid slot it too clears the shared empty
// list.
const std::vector<IconRecord>& CIconSets::Set(int d) const { return const_cast<CIconSets*>(this)->Set(d); }

const IconRecord* CIconSets::First(const std::vector<IconRecord>& set, const std::string& name) {
  for (const IconRecord& r : set)
    if (r.name == name) return &r;
  return nullptr;
}

IconRecord* CIconSets::FindIconByName(int d, const std::string& name) {
  const IconRecord* r = First(Set(d), name);
  if (!r) pldLog(1, "CPLMain::FindIconByName: Failed to find icon %s", name.c_str());
  return const_cast<IconRecord*>(r);
}

// A parked record still yields its parked coordinates and true.
bool CIconSets::GetIconPosition(int d, const std::string& name, POINT& position) const {
  const IconRecord* r = First(Set(d), name);
  if (!r) return false;
  position = {r->x, r->y};
  return true;
}

bool CIconSets::IsIconOnDesktop(const std::string& name, int d, bool excludeGlobal) const {
  // With excludeGlobal, an icon shown on the global slot counts as on no numbered desktop; the
  // global slot itself is never excluded.
  if (excludeGlobal && d != PL_GLOBAL_DESKTOP && IsIconOnDesktop(name, PL_GLOBAL_DESKTOP, false)) return false;
  const IconRecord* r = First(Set(d), name);
  return r && r->x < PL_ICON_PARKED;
}

bool CIconSets::IsIconOnOtherDesktop(const std::string& name, int skip) const {
  // Only numbered desktops are searched, never the global slot; skip -1 excludes none of them.
  for (int i = 0; i < DeskCount() && i < PL_MAX_DESKTOPS; ++i)
    if (i != skip && IsIconOnDesktop(name, i, true)) return true;
  return false;
}

int CIconSets::GetNumberOfIcons(int d) const {
  int n = 0, k = 0;
  for (const IconRecord& r : Set(d)) {
    pldLog(5, "CPLMain::GetNumberOfIcons: Icon %d=%s", k++, r.name.c_str());
    if (IsIconOnDesktop(r.name, d, true)) ++n;
  }
  pldLog(3, "CPLMain::GetNumberOfIcons: %d icons on desktop %d", n, d);
  return n;
}

bool CIconSets::LoadIconPositions(int d) {
  if (!ValidSlot(d)) return false;
  return PL_GUARD(false, [&]() -> bool {
    DWORD valid = 0;
    {
      CReg desk(IconSlotKey(d));
      desk.ReadDword(kValidValue, valid);
    }
    valid_[d] = valid != 0;
    // The set is emptied before reading, so a failed enumeration leaves the slot empty and returns
    // false.
    sets_[d].clear();
    if (!valid_[d]) return d == PL_GLOBAL_DESKTOP ? SetupDefaultGlobalIcons() : true;
    CReg positions(IconSlotKey(d) + "\\" + kPositionsKey);
    std::vector<std::string> names;
    if (!positions.EnumBinaryValueNames(names)) return false;
    for (const std::string& name : names) {
      LONG xy[2];
      // Empty names are skipped as well.
      if (name.empty() || !positions.ReadBinary(name.c_str(), xy, sizeof(xy))) continue;  // not 8 bytes
      sets_[d].push_back({name, xy[0], xy[1]});
    }
    return true;
  });
}

bool CIconSets::SaveIconPositions(int d) {
  if (!ValidSlot(d)) return false;
  return PL_GUARD(false, [&]() -> bool {
    bool ok = true;
    {
      CReg positions(IconSlotKey(d) + "\\" + kPositionsKey);
      if (!positions.IsOpen()) return false;
      // All binary values go first, so icons dropped from the set leave nothing behind in the
      // registry.
      positions.DeleteBinaryValues();
      for (const IconRecord& r : sets_[d]) {
        if (First(sets_[d], r.name) != &r) continue;  // a later duplicate: the first record wins
        LONG xy[2] = {r.x, r.y};
        if (!positions.SetValue(r.name.c_str(), xy, sizeof(xy), REG_BINARY)) {
          pldLog(1, "CPLMain::SaveIconPositions: Failed to store icon %s of desktop %d", r.name.c_str(), d);
          ok = false;
        }
      }
    }
    // The valid flag is written even when some values failed, but not when the positions key could
    // not be opened.
    CReg desk(IconSlotKey(d));
    desk.WriteDword(kValidValue, 1);
    valid_[d] = true;
    return ok;
  });
}

void CIconSets::DeleteStoredPositions(int d) {
  if (!ValidSlot(d)) return;
  CReg desk(IconSlotKey(d));
  // Only the positions subkey is deleted; the valid flag stays.
  desk.DeleteSubKeyTree(kPositionsKey);
}

bool CIconSets::SetupDefaultGlobalIcons() {
  pldLog(4, "CPLMain::SetupDefaultGlobalIcons: Enter");
  sets_[PL_GLOBAL_DESKTOP].clear();
  bool listed = PL_GUARD(false, [&]() -> bool {
    LONG k = 0;
    const DesktopWalk walk = ForEachDesktopItem([&](IShellFolder*, LPCITEMIDLIST item, const std::string& name) {
      char path[MAX_PATH] = {};
      // Items with a file-system path are files and folders of the desktop folder: not global.
      const bool virtualItem = !SHGetPathFromIDListA(item, path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
      // Each kept item sits one row lower: the third lands at PL_ICON_NEW_Y + 150.
      if (virtualItem && !name.empty())
        sets_[PL_GLOBAL_DESKTOP].push_back({name, PL_ICON_NEW_X, PL_ICON_NEW_Y + kGlobalSpacing * k++});
    });
    switch (walk) {
      case DesktopWalk::Ok: return true;
      case DesktopWalk::NoAllocator: pldLog(1, "CPLMain::SetupDefaultGlobalIcons: Failed to obtain shell allocator"); break;
      case DesktopWalk::NoDesktop:
        pldLog(1, "CPLMain::SetupDefaultGlobalIcons: Failed to obtain reference to desktop namespace");
        break;
      case DesktopWalk::NoEnumeration:
        pldLog(4, "Leaving CPLMain::SetupDefaultGlobalIcons=FALSE (Failed to enumerate desktop objects)");
        break;
    }
    return false;
  });
  // On a failed listing the global set stays empty and nothing is saved.
  if (!listed) return false;
  // The save result is not checked; only the listing decides the return value.
  SaveIconPositions(PL_GLOBAL_DESKTOP);
  pldLog(4, "CPLMain::SetupDefaultGlobalIcons: Exit");
  return true;
}
