#include "WindowExtension.h"
#include <algorithm>
#include <vector>
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

namespace {

// Windows that can have the entry: those of other processes with a system menu, and those the
// hooks marked (a window may have lost WS_SYSMENU since).
bool MayCarryEntry(HWND w) {
  if (plhIsPluranaWindow(w)) return false;
  return (GetWindowLongA(w, GWL_STYLE) & WS_SYSMENU) || GetPropA(w, PL_PROP_SYSMENU);
}

std::vector<HWND> Candidates(const CDeskModel& model) {
  std::vector<HWND> all;
  model.EnumerateDesktopWindows(all, false, true);
  all.erase(std::remove_if(all.begin(), all.end(), [](HWND w) { return !MayCarryEntry(w); }), all.end());
  return all;
}

}  // namespace

DWORD CWindowExtension::WaitLimit() const { return IHooksChannel::AnswerLimit(settings_.global.windowTimeout); }

void CWindowExtension::AddRemoveWindowExtension(bool add) {
  pldLog(4, "Entered CPLMain::AddRemoveWindowExtension(%d)", int(add));
  PL_GUARD_VOID([&] {
    if (add) on_ = settings_.global.enableWindowExtension;
    if (add && !settings_.global.enableWindowExtension) {
      RemoveAll();  // what a run that ended without its shutdown left in the menus
      pldLog(4, "Leaving CPLMain::AddRemoveWindowExtension (Not enabled)");
      return;
    }
    if (!add) {
      RemoveAll();
    } else {
      for (HWND w : Candidates(model_)) PostMessageA(w, plhGetPLMessage(), PL_REQ_ADD_SYSTEM_MENU, 0);
    }
    pldLog(4, "Leaving CPLMain::AddRemoveWindowExtension");
  });
}

void CWindowExtension::RemoveAll() {
  for (HWND w : Candidates(model_)) {
    // A hung program cannot answer; the next start takes its entry out. A process the hooks do
    // not run in is not asked at all (RemoveSystemMenu).
    if (!IsHungAppWindow(w)) RemoveSystemMenu(w);
  }
}

BOOL CWindowExtension::RemoveSystemMenu(HWND w) {
  pldLog(4, "Entered CPLMain::RemoveSystemMenu");
  if (!w || !IsWindow(w)) {
    pldLog(4, "Leaving CPLMain::RemoveSystemMenu (FAIL (Invalid window))");
    return FALSE;
  }
  const IHooksChannel::Outcome outcome = hooks_.Ask(w, PL_REQ_REMOVE_SYSTEM_MENU, WaitLimit());
  if (outcome != IHooksChannel::Outcome::Answered) {
    pldLog(4, "Leaving CPLMain::RemoveSystemMenu (FAIL (%s: window %X))", IHooksChannel::Describe(outcome),
           unsigned(UINT_PTR(w)));
    return FALSE;
  }
  pldLog(4, "Leaving CPLMain::RemoveSystemMenu");
  return TRUE;
}

void CWindowExtension::EnableWindowExtension(bool enable) {
  pldLog(4, "Entered CPLMain::EnableWindowExtension(%d)", int(enable));
  settings_.global.enableWindowExtension = enable;
  on_ = enable;
  plhEnableWindowExtension(enable);
  AddRemoveWindowExtension(enable);
}

void CWindowExtension::FollowSetting() {
  if (settings_.global.enableWindowExtension != on_) EnableWindowExtension(settings_.global.enableWindowExtension);
}

void CWindowExtension::OnNumberOfDesktopsChanged() {
  if (!settings_.global.enableWindowExtension) return;
  AddRemoveWindowExtension(false);
  AddRemoveWindowExtension(true);
}
