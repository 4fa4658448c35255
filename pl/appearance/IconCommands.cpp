/*
 * Carries out icon commands on the desktops' stored icon sets: add, park, reposition, move or copy
 * an icon, plus two batch commands over a list of names. Each command edits the sets held by
 * CIconSets and writes each changed slot back with SaveIconPositions. When reload is set and the
 * current desktop (read through current_) is affected, CIconLayout shows the current set again.
 * Commands that depend on on-screen positions first call SaveDesktopIcons, so the current set
 * matches the screen before it is edited.
 */
#include "IconCommands.h"
#include "plDebug.h"
#include "plWire.h"

CIconCommands::CIconCommands(CIconSets& sets, CIconLayout& layout, std::function<int()> current)
    : sets_(sets), layout_(layout), current_(std::move(current)) {}

bool CIconCommands::AddIconToDesktop(const IconRecord& record, int d, bool reload) {
  if (!CIconSets::ValidSlot(d)) return false;
  std::vector<IconRecord>& set = sets_.Set(d);
  IconRecord* found = nullptr;
  // Only the first record with the name is updated; when none exists the record is appended, and
  // either way its position is overwritten, so re-adding an icon moves it.
  for (IconRecord& r : set)
    if (r.name == record.name) {
      found = &r;
      break;
    }
  if (!found) {
    set.push_back(record);
    found = &set.back();
  }
  found->x = record.x;
  found->y = record.y;
  pldLog(3, "CPLMain::AddIconToDesktop: Added Icon %s to desktop %d at %d, %d", record.name.c_str(), d,
         int(record.x), int(record.y));
  // A global icon is on every desktop; the screen follows once, below.
  if (d == PL_GLOBAL_DESKTOP)
    for (int i = 0; i < sets_.DeskCount() && i < PL_MAX_DESKTOPS; ++i) AddIconToDesktop(record, i, false);
  // The global slot is saved after the recursive calls, each of which saves its own desktop.
  sets_.SaveIconPositions(d);
  if (reload && (d == current_() || d == PL_GLOBAL_DESKTOP)) return ReloadCurrent();
  return true;
}

bool CIconCommands::RemoveIconFromDesktop(const std::string& name, int d, bool reload) {
  if (!CIconSets::ValidSlot(d)) return false;
  bool matched = false;
  int k = 0;
  for (IconRecord& r : sets_.Set(d)) {
    pldLog(3, "CPLMain::RemoveIconFromDesktop: Icon %d='%s'", k++, r.name.c_str());
    if (r.name != name) continue;
    matched = true;
    // Every record with the name is parked, duplicates included; the record is kept rather than
    // erased, so a later read from the screen still knows the icon was removed here.
    r.x = PL_ICON_PARKED;
    r.y = PL_ICON_PARKED;
  }
  if (!matched) {
    pldLog(3, "CPLMain::RemoveIconFromDesktop: Icon %s not present on desktop %d", name.c_str(), d);
    // The recursive calls of a global removal ignore this false for desktops that never held the
    // icon.
    return false;
  }
  sets_.SaveIconPositions(d);
  if (d == PL_GLOBAL_DESKTOP) {
    for (int i = 0; i < sets_.DeskCount() && i < PL_MAX_DESKTOPS; ++i) RemoveIconFromDesktop(name, i, false);
    if (reload) ReloadCurrent();
  } else if (reload && d == current_()) {
    ReloadCurrent();
  }
  pldLog(3, "CPLMain::RemoveIconFromDesktop: Removed icon %s from desktop %d", name.c_str(), d);
  return true;
}

bool CIconCommands::SetIconPositionOnAllDesktops(const std::string& name, LONG x, LONG y, int skip, bool reload) {
  const int current = current_();
  std::vector<int> slots;
  for (int i = 0; i < sets_.DeskCount() && i < PL_MAX_DESKTOPS; ++i) slots.push_back(i);
  slots.push_back(PL_GLOBAL_DESKTOP);
  for (int d : slots) {
    if (d == skip) continue;
    const bool live = reload && d == current;
    // The current desktop is read from the screen first, so the reload below does not send its
    // other icons back to stale stored positions.
    if (live) layout_.SaveDesktopIcons(d, true);
    bool changed = false;
    for (IconRecord& r : sets_.Set(d)) {
      if (r.name != name) continue;
      r.x = x;
      r.y = y;
      changed = true;
    }
    if (changed) sets_.SaveIconPositions(d);
    if (live) layout_.LoadDesktopIcons(d, true);
  }
  // Always true; failed saves and reloads are not reported to the caller.
  return true;
}

bool CIconCommands::MoveCopyIconToDesktop(bool move, const std::string& name, int target, int source, bool reload) {
  pldLog(4, "Entered CPLMain::MoveCopyIconToDesktop(%d, %s, %u, %u)", int(move), name.c_str(), unsigned(target),
         unsigned(source));
  // The startup slot may be a source but never a target.
  if (target == PL_STARTUP_SLOT || !CIconSets::ValidSlot(target) || !CIconSets::ValidSlot(source)) {
    pldLog(4, "Leaving CPLMain::MoveCopyIconToDesktop=FALSE (Invalid desktop)");
    return false;
  }
  const int current = current_();
  // Whenever the current desktop or the global slot takes part, the screen is saved first, so the
  // position read below and the sets edited are current.
  if (target == PL_GLOBAL_DESKTOP || source == PL_GLOBAL_DESKTOP || target == current || (move && source == current))
    layout_.SaveDesktopIcons(current, true);
  IconRecord record{name, PL_ICON_NEW_X, PL_ICON_NEW_Y};
  POINT at{};
  if (sets_.GetIconPosition(source, name, at)) {
    record.x = at.x;
    record.y = at.y;
  }
  if (move) RemoveIconFromDesktop(name, source, false);
  AddIconToDesktop(record, target, false);
  if (reload) {
    bool again;
    // Example of a move: from the current desktop 2 to desktop 3, the second term holds and the
    // reload hides the icon. A copy reloads when it lands on the current desktop, or on the global
    // slot from another desktop.
    if (move)
      again = (source == PL_GLOBAL_DESKTOP && target != current) || (source == current && target != PL_GLOBAL_DESKTOP) ||
              (target == current && source != PL_GLOBAL_DESKTOP);
    else
      again = target == current || (target == PL_GLOBAL_DESKTOP && source != current);
    if (again) ReloadCurrent();
  }
  pldLog(4, "Leaving CPLMain::MoveCopyIconToDesktop");
  return true;
}

void CIconCommands::PositionIconOnAllDesktops(const std::vector<std::string>& names) {
  const int current = current_();
  if (!layout_.SaveDesktopIcons(current, true)) {
    pldLog(1, "CPLMain::OnExternalMessage::EXT_POSITION_ICON: Failed to save icon positions");
    return;
  }
  for (const std::string& name : names) {
    POINT at{};
    if (!sets_.GetIconPosition(current, name, at)) {
      pldLog(1, "CPLMain::OnExternalMessage::EXT_POSITION_ICON: Failed to retrieve icon position");
      continue;
    }
    if (!SetIconPositionOnAllDesktops(name, at.x, at.y, current, true))
      pldLog(1, "CPLMain::OnExternalMessage::EXT_POSITION_ICON: Failed to set icon positions");
    return;
  }
}

void CIconCommands::RemoveIconsFromCurrentDesktop(const std::vector<std::string>& names) {
  const int current = current_();
  layout_.SaveDesktopIcons(current, true);
  for (const std::string& name : names) {
    // An icon that no other numbered desktop shows is kept and the user hears a beep, so removing
    // it here cannot take it off every desktop; each removal that goes ahead reloads the screen at
    // once.
    if (sets_.IsIconOnOtherDesktop(name, current)) {
      RemoveIconFromDesktop(name, current, true);
    } else {
      MessageBeep(0);
      pldLog(3, "CPLMain::OnExternalMessage::EXT_REMOVE_ICON: This is the only occurance of %s", name.c_str());
    }
  }
}
