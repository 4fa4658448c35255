/*
 * Desktop icons per desktop: the icon sets hold positions for each desktop, the layout applies and
 * reads them on the screen, and the commands move or copy icons between sets. Most entry points
 * first check EnableDesktopIcons, and their work runs inside a guard, so a fault yields false, 0
 * or nothing.
 */
#include "IconAppearance.h"
#include <windows.h>
#include <commctrl.h>
#include "Reg.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plWire.h"

namespace {
constexpr const char* kSetupGlobalIcons = "SetupGlobalIcons";
}

// The lambdas read model_ at each call, so the sets and commands follow later changes; members
// initialise in declaration order, so sets_ must precede layout_ and commands_, which use it.
CIconAppearance::CIconAppearance(Settings& settings, const CDeskModel& model, CIconLayout::Ask ask)
    : settings_(settings),
      model_(model),
      sets_([this] { return model_.Count(); }),
      layout_(sets_, settings.global.explorerTimeout, settings.global.enableMultipleMonitors, std::move(ask)),
      commands_(sets_, layout_, [this] { return model_.Current(); }) {}

void CIconAppearance::LoadIconSets() {
  PL_GUARD_VOID([&] {
    for (int d = 0; d < PL_MAX_DESKTOPS; ++d) sets_.LoadIconPositions(d);
    if (settings_.global.enableDesktopIcons) sets_.LoadIconPositions(PL_GLOBAL_DESKTOP);
    DWORD setup = 0;
    CReg reg(PL_REG_SETTINGS);
    // The flag is a one-shot request: deleting it after the rebuild keeps the next start from
    // rebuilding the global set again.
    if (reg.ReadDword(kSetupGlobalIcons, setup) && setup) {
      sets_.SetupDefaultGlobalIcons();
      reg.DeleteValue(kSetupGlobalIcons);
    }
  });
}

void CIconAppearance::OnStartup() {
  PL_GUARD_VOID([&] {
    // Recorded before the EnableDesktopIcons check, so the start-up layout is kept even while
    // icons per desktop are off.
    layout_.SaveDesktopIcons(PL_STARTUP_SLOT, true);
    if (!settings_.global.enableDesktopIcons) return;
    // Icons found at start that no desktop knows yet join desktop 1 where they stand.
    std::vector<IconRecord>& first = sets_.Set(0);
    bool added = false;
    for (const IconRecord& r : sets_.Set(PL_STARTUP_SLOT)) {
      if (sets_.IsIconOnOtherDesktop(r.name, PL_STARTUP_SLOT)) continue;
      bool known = false;
      for (const IconRecord& f : first) known |= f.name == r.name;
      if (known) continue;  // the first record wins: a second one would change nothing
      POINT at{r.x, r.y};
      layout_.AdjustIconPosition(at);
      first.push_back({r.name, at.x, at.y});
      added = true;
    }
    // Written back only when an icon joined desktop 0.
    if (added) sets_.SaveIconPositions(0);
    layout_.LoadDesktopIcons(0, true);
  });
}

size_t CIconAppearance::MergeDesktop(int from, int to) {
  if (!settings_.global.enableDesktopIcons || from == to || !CDeskModel::ValidDesktop(from) ||
      !CDeskModel::ValidDesktop(to))
    return 0;
  return PL_GUARD(size_t(0), [&]() -> size_t {
    std::vector<std::string> names;
    // Names are gathered first because moving an icon changes the set being walked.
    for (const IconRecord& r : sets_.Set(from))
      if (sets_.IsIconOnDesktop(r.name, from, true)) names.push_back(r.name);
    size_t moved = 0;
    for (const std::string& name : names) {
      // A name held twice is moved once: the first record counts.
      if (sets_.IsIconOnDesktop(name, to, false) || !sets_.IsIconOnDesktop(name, from, true)) continue;
      if (commands_.MoveCopyIconToDesktop(true, name, to, from, false)) ++moved;
    }
    pldLog(3, "CPLMain::MergeDesktop: %u icon(s) of desktop %d moved to desktop %d", unsigned(moved), from, to);
    return moved;
  });
}

void CIconAppearance::OnShutdown(int current) {
  if (!settings_.global.enableDesktopIcons) return;
  PL_GUARD_VOID([&] {
    layout_.SaveDesktopIcons(current, true);
    layout_.LoadDesktopIcons(PL_STARTUP_SLOT, true);
    // Posted rather than sent, so shutdown does not wait on the icon list.
    if (HWND list = layout_.GetDesktopIconWindow()) PostMessageA(list, LVM_ARRANGE, LVA_SNAPTOGRID, 0);
  });
}

bool CIconAppearance::Reload() {
  if (!settings_.global.enableDesktopIcons) return false;
  return PL_GUARD(false, [&] { return layout_.LoadDesktopIcons(model_.Current(), true); });
}

bool CIconAppearance::SaveCurrent() {
  if (!settings_.global.enableDesktopIcons) return false;
  return PL_GUARD(false, [&] { return layout_.SaveDesktopIcons(model_.Current(), true); });
}

