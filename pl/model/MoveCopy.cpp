#include "MoveCopy.h"
#include <algorithm>
#include "SehGuard.h"
#include "plDebug.h"

namespace {

constexpr int kMaxCompanionDepth = 8;  // owner chains of real applications are short

BOOL CALLBACK CollectAll(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

DWORD ProcessOf(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

std::string TitleOf(HWND w) {
  char title[1025] = {};
  GetWindowTextA(w, title, sizeof(title));
  return title;
}

}  // namespace

CMoveCopy::CMoveCopy(CDeskModel& model, Settings& settings, CWindowQuery& query)
    : model_(model), settings_(settings), query_(query) {}

bool CMoveCopy::Listed(HWND w, int slot) const {
  const auto& list = model_.Slot(slot).windows;
  return std::find(list.begin(), list.end(), w) != list.end();
}

std::vector<HWND> CMoveCopy::SourceWindows(int source) const {
  std::vector<HWND> windows;
  if (source == model_.Current())
    model_.EnumerateDesktopWindows(windows, true, true);
  else
    windows = model_.Slot(source).windows;
  return windows;
}

// The desktop a moved window leaves: the current one, or for a move to the current desktop the
// global slot (a global window becomes local again). A window hidden on exactly one other desktop
// (found by its title while that desktop is not current, or hidden by a switch that ran before the
// request) leaves that desktop, so that a move never leaves a copy behind.
int CMoveCopy::MoveSource(HWND w, int target) const {
  const int current = model_.Current();
  const DWORD map = model_.GetDesktopMap(w);
  const DWORD desktops = map & ((1u << model_.Count()) - 1);
  if (!(map & (1u << current)) && !(map & (1u << PL_GLOBAL_DESKTOP)) && desktops && !(desktops & (desktops - 1))) {
    int only = 0;
    while (!((desktops >> only) & 1)) ++only;
    if (only != target) return only;
  }
  return target == current ? PL_GLOBAL_DESKTOP : current;
}

bool CMoveCopy::MoveCopyWindowToDesktop(Transfer how, HWND w, int target, int source) {
  return MoveCopy(how, w, target, source, Companions::Follow, 0);
}

bool CMoveCopy::MoveCopy(Transfer how, HWND w, int target, int source, Companions companions, int depth) {
  const bool move = how == Transfer::Move;
  pldLog(4, "Entered CPLMain::MoveCopyWindowToDesktop(%d, %X, %u, %u)", int(move), unsigned(UINT_PTR(w)),
         unsigned(target), unsigned(source));
  if (!w || !IsWindow(w)) {
    pldLog(4, "Leaving CPLMain::MoveCopyWindowToDesktop=FALSE (Invalid window)");
    return false;
  }
  if (!((target >= 0 && target < model_.Count()) || target == PL_GLOBAL_DESKTOP || target == PL_STARTUP_SLOT)) {
    pldLog(4, "Leaving CPLMain::MoveCopyWindowToDesktop=FALSE (Invalid desktop)");
    return false;
  }
  bool done = PL_GUARD(false, [&]() -> bool {
    const int current = model_.Current();
    const bool leaves = move && source != target && CDeskModel::ValidSlot(source);
    // The owned windows are taken before anything changes: removing the window from its source
    // list below also drops its owned windows from that list.
    std::vector<HWND> owned;
    for (HWND o : SourceWindows(source))
      if (o != w && CDeskModel::IsDescendantOf(o, w)) owned.push_back(o);

    // A global window copied to a desktop is no longer global but stays where the user sees it:
    // on the current desktop as well as on the target.
    auto keepOnCurrent = [&](HWND x) {
      if (!move && target != PL_GLOBAL_DESKTOP && (model_.GetDesktopMap(x) & (1u << PL_GLOBAL_DESKTOP)))
        model_.UpdateDesktopMap(x, current, false);
    };
    keepOnCurrent(w);
    model_.UpdateDesktopMap(w, target, false);
    if (leaves) model_.UpdateDesktopMap(w, source, true);
    // A global window's map holds the global bit alone: an entry left on another desktop's list
    // would show it with that desktop later, whatever became of the window meanwhile.
    if (target == PL_GLOBAL_DESKTOP)
      for (int d = 0; d < model_.Count(); ++d)
        if (d != current) model_.DropListEntry(w, d);
    if (target != current && !Listed(w, target)) model_.AddWindowToDesktop(w, target);

    // Shown also when it looks visible: a hide sent earlier may not have been carried out yet (a
    // show of a visible window does nothing).
    if (target == current || target == PL_GLOBAL_DESKTOP)
      ShowWindowAsync(w, SW_SHOW);
    else if (move)
      ShowWindowAsync(w, SW_HIDE);
    if (leaves && source != current) model_.RemoveWindowFromDesktop(w, source);
    if (target != PL_GLOBAL_DESKTOP && Listed(w, PL_GLOBAL_DESKTOP))
      model_.RemoveWindowFromDesktop(w, PL_GLOBAL_DESKTOP);

    if (companions == Companions::Follow && depth < kMaxCompanionDepth) MoveCompanions(how, w, target, source, depth);

    for (HWND o : owned) {
      if (!IsWindow(o)) continue;
      keepOnCurrent(o);
      if (target == current) {
        ShowWindowAsync(o, SW_SHOW);
      } else {
        if (!Listed(o, target)) model_.AddWindowToDesktop(o, target);
        if (move && source == current && target != PL_GLOBAL_DESKTOP) ShowWindowAsync(o, SW_HIDE);
      }
      if (leaves) model_.UpdateDesktopMap(o, source, true);
      if (target != PL_GLOBAL_DESKTOP && Listed(o, PL_GLOBAL_DESKTOP))
        model_.RemoveWindowFromDesktop(o, PL_GLOBAL_DESKTOP);
      if (leaves && source != current && Listed(o, source)) model_.RemoveWindowFromDesktop(o, source);
    }
    return true;
  });
  pldLog(4, "Leaving CPLMain::MoveCopyWindowToDesktop");
  return done;
}

bool CMoveCopy::OthersRemainOnSource(HWND owner, HWND moved, int source) const {
  for (HWND o : SourceWindows(source)) {
    if (o == moved || o == owner || !IsWindow(o)) continue;
    if (CDeskModel::IsDescendantOf(o, moved)) continue;  // it goes with the moved window
    // A window moved away before has left, even while the hide sent to it is still on its way to
    // a busy application (it then still looks visible here).
    const DWORD map = model_.GetDesktopMap(o);
    if (map && !(map & ((1u << source) | (1u << PL_GLOBAL_DESKTOP)))) continue;
    if (CDeskModel::IsDescendantOf(o, owner)) return true;
  }
  return false;
}

void CMoveCopy::MoveCompanions(Transfer how, HWND w, int target, int source, int depth) {
  HWND owner = GetWindow(w, GW_OWNER);
  if (owner) {
    RECT r{};
    GetWindowRect(owner, &r);
    if (CDeskModel::ClassName(owner) == "TApplication" && r.right == r.left && r.bottom == r.top &&
        !OthersRemainOnSource(owner, w, source))
      MoveCopy(how, owner, target, source, Companions::Follow, depth + 1);
    return;
  }
  if (CDeskModel::ClassName(w) != "MS-SDla") return;
  // The workbook windows of one process follow its main window and each other; companions are
  // moved without a companion search of their own, so that none leads back to the others.
  const DWORD pid = ProcessOf(w);
  std::vector<HWND> all;
  EnumWindows(&CollectAll, reinterpret_cast<LPARAM>(&all));
  for (HWND o : all)
    if (ProcessOf(o) == pid && CDeskModel::ClassName(o) == "XLMAIN") {
      MoveCopy(how, o, target, source, Companions::Skip, depth + 1);
      break;
    }
  for (HWND o : all)
    if (o != w && ProcessOf(o) == pid && CDeskModel::ClassName(o) == "MS-SDla")
      MoveCopy(how, o, target, source, Companions::Skip, depth + 1);
}

// ---- Persistent-global windows ------------------------------------------------------------------

bool CMoveCopy::IsConsoleClass(const std::string& cls) { return cls == "ConsoleWindowClass" || cls == "tty"; }

bool CMoveCopy::Describe(HWND w, PersistentGlobal& entry, int moduleTries) {
  char cls[256] = {};
  if (!GetClassNameA(w, cls, sizeof(cls))) return false;
  entry.windowClass = cls;
  entry.commandLine.clear();
  for (int i = 0; i < moduleTries && !query_.GetWindowModule(w, entry.commandLine); ++i) entry.commandLine.clear();
  entry.caption = IsConsoleClass(entry.windowClass) ? TitleOf(w) : std::string();
  return true;
}

bool CMoveCopy::IsPersistentGlobal(HWND w) {
  return PL_GUARD(false, [&]() -> bool {
    char cls[256] = {};
    if (!GetClassNameA(w, cls, sizeof(cls))) {
      pldLog(1, "CPLMain::IsPersistentGlobal: Failed to GetClassName(%08X)", unsigned(UINT_PTR(w)));
      return false;
    }
    const auto& list = settings_.global.persistentGlobals;
    // Only an entry of the window's class can match: the process is asked only then.
    bool classListed = std::any_of(list.begin(), list.end(), [&](const PersistentGlobal& e) { return e.windowClass == cls; });
    std::string module;
    if (classListed && !query_.GetWindowModule(w, module)) module.clear();
    bool console = IsConsoleClass(cls);
    std::string title = console ? TitleOf(w) : std::string();
    for (size_t i = 0; classListed && i < list.size(); ++i) {
      const PersistentGlobal& e = list[i];
      pldLog(5, "CPLMain::IsPersistentGlobal: Window %d: Class=%s, Command Line=%s, Caption=%s", int(i),
             e.windowClass.c_str(), e.commandLine.c_str(), e.caption.c_str());
      if (e.windowClass == cls && e.commandLine == module && (!console || e.caption == title)) {
        pldLog(3, "CPLMain::IsPersistentGlobal: Window %08X, Class %s, Module %s persistent global",
               unsigned(UINT_PTR(w)), cls, module.c_str());
        return true;
      }
    }
    pldLog(3, "CPLMain::IsPersistentGlobal: Window %08X, Class %s, Module %s not persistent global",
           unsigned(UINT_PTR(w)), cls, module.c_str());
    return false;
  });
}

void CMoveCopy::AddToPersistentGlobal(HWND w) {
  PL_GUARD_VOID([&] {
    PersistentGlobal entry;
    if (!Describe(w, entry, 1)) return;
    if (settings_.global.persistentGlobals.size() >= PL_MAX_PERSISTENT_GLOBALS) return;
    settings_.global.persistentGlobals.push_back(entry);
  });
}

void CMoveCopy::RemoveFromPersistentGlobal(HWND w) {
  PL_GUARD_VOID([&] {
    PersistentGlobal entry;
    if (!Describe(w, entry, 2)) return;
    auto& list = settings_.global.persistentGlobals;
    auto it = std::find_if(list.begin(), list.end(), [&](const PersistentGlobal& e) {
      return e.windowClass == entry.windowClass && e.commandLine == entry.commandLine;
    });
    if (it == list.end()) {
      pldLog(1, "CPLMain::RemoveFromPersistentGlobal: Could not find match for window with class %s and module %s",
             entry.windowClass.c_str(), entry.commandLine.c_str());
      return;
    }
    list.erase(it);
  });
}

void CMoveCopy::AddPersistentGlobalWindows() {
  if (settings_.global.persistentGlobals.empty()) return;
  PL_GUARD_VOID([&] {
    std::vector<HWND> all;
    EnumWindows(&CollectAll, reinterpret_cast<LPARAM>(&all));
    for (HWND w : all) {
      if (GetPropA(w, PL_PROP_DESKTOP_MAP) || !model_.IsManagedWindow(w, true) || !IsPersistentGlobal(w)) continue;
      for (int d = 0; d < model_.Count(); ++d)
        if (d != model_.Current()) model_.RemoveWindowFromDesktop(w, d);
      model_.AddWindowToDesktop(w, PL_GLOBAL_DESKTOP);
    }
  });
}
