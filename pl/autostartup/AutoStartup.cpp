/*
 * Starts the programs whose shortcuts lie in subfolders of a base folder. "Desktop 1" up to the
 * desk count map to desktops 0 onward, then "Global" and "Hidden" map to their own slots. Each
 * .lnk file gets a row in the monitor. Its target is resolved and handed with its arguments to
 * slots_ to start on that desktop, and a shortcut that does not resolve is marked bad. The monitor
 * is made on the first Startup and kept. When the base lies under this user's Programs folder, the
 * matching folder under all users' Programs runs too.
 */
#include "AutoStartup.h"
#include <shlobj.h>
#include "SehGuard.h"
#include "ShellLinks.h"
#include "StartMenu.h"
#include "plDebug.h"
#include "plWire.h"

namespace {

std::string ProgramsFolder(int csidl) {
  char path[MAX_PATH] = {};
  // Empty on failure; Startup then skips the all-users pass. FALSE asks that the folder not be
  // created.
  return SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) ? std::string(path) : std::string();
}

// A program path goes into the command line quoted when it holds a space.
std::string Quoted(const std::string& path) {
  // Example: C:\Program Files\App\app.exe gains surrounding quotes, while C:\Tools\app.exe and an
  // already quoted path stay as they are.
  if (path.find(' ') == std::string::npos || (!path.empty() && path.front() == '"')) return path;
  return "\"" + path + "\"";
}

}  // namespace

// slots_ is unbound first, so it keeps no pointer to rows that go away with the monitor.
CAutoStartup::~CAutoStartup() { slots_.SetRows(nullptr); }

bool CAutoStartup::ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

void CAutoStartup::DestroyMonitor() {
  slots_.SetRows(nullptr);
  // A box of the monitor runs its own message loop further up the stack: the monitor then goes
  // with this object, once that loop has ended.
  if (monitor_ && monitor_->EndOpenBox()) {
    ShowWindow(monitor_->hwnd(), SW_HIDE);
    return;
  }
  monitor_.reset();
}

void CAutoStartup::Startup(const std::string& base, HWND owner) {
  pldLog(4, "Entered CPLMain::Startup(%s)", base.c_str());
  PL_GUARD_VOID([&] {
    if (!monitor_) {
      monitor_ = std::make_unique<CPLAutoStartupMonitor>(settings_.global.enableAutoStartupMonitor,
                                                         settings_.global.warnings, windowIcon_);
      // A failed Create is only logged; the monitor is still bound and the shortcuts are still
      // started.
      if (!monitor_->Create(owner)) pldLog(1, "CPLMain::Startup: Failed to create the AutoStartup monitor");
      slots_.SetRows(monitor_.get());
    }
    StartFolders(base);
    // The same folders of all users, when the base lies in this user's Programs folder.
    const std::string mine = ProgramsFolder(CSIDL_PROGRAMS);
    const std::string common = ProgramsFolder(CSIDL_COMMON_PROGRAMS);
    // The backslash test makes mine match a whole folder, not a prefix such as ...\ProgramsX.
    // Example: base mine\Sets gives shared common\Sets.
    if (!mine.empty() && !common.empty() && base.size() > mine.size() &&
        _strnicmp(base.c_str(), mine.c_str(), mine.size()) == 0 && base[mine.size()] == '\\') {
      const std::string shared = common + "\\" + base.substr(mine.size() + 1);
      // A missing folder, or one that is the base itself, is skipped so nothing starts twice.
      if (IsDirectory(shared) && _stricmp(shared.c_str(), base.c_str()) != 0) {
        pldLog(5, "CPLMain::Startup: Attempting to autostartup for common programs dir %s", shared.c_str());
        StartFolders(shared);
      }
    }
  });
  pldLog(4, "Leaving CPLMain::Startup");
}

void CAutoStartup::StartFolders(const std::string& base) {
  // Folder numbers start at 1 and desktop indexes at 0, so "Desktop 3" starts on desktop 2. The
  // count is capped at PL_MAX_DESKTOPS.
  for (int n = 1; n <= settings_.global.deskCount && n <= PL_MAX_DESKTOPS; ++n) {
    std::vector<std::string> shortcuts;
    EnumerateDirectory(base + "\\Desktop " + std::to_string(n), "*.lnk", shortcuts);
    DesktopStartup(shortcuts, n - 1);
  }
  const struct {
    const char* folder;
    int d;
  } special[] = {{"\\Global", PL_GLOBAL_DESKTOP}, {"\\Hidden", PL_STARTUP_SLOT}};
  for (const auto& s : special) {
    std::vector<std::string> shortcuts;
    EnumerateDirectory(base + s.folder, "*.lnk", shortcuts);
    DesktopStartup(shortcuts, s.d);
  }
}

void CAutoStartup::DesktopStartup(const std::vector<std::string>& shortcuts, int d) {
  pldLog(4, "Entered CPLMain::DesktopStartup(%u, %d)", unsigned(shortcuts.size()), d);
  unsigned position = 0;
  for (const std::string& shortcut : shortcuts) {
    PL_GUARD_VOID([&] {
      // -1 when there is no monitor; that row is still passed to StartOnDesk.
      const int row = monitor_ ? monitor_->AddRow(d, AS_SCANNING) : -1;
      pldLog(3, "CPLMain::DesktopStartup: Desktop Startup (%u): %u %s", unsigned(d), position, shortcut.c_str());
      std::string target, arguments;
      if (GetShortcutTarget(shortcut, target, arguments) && !target.empty()) {
        if (monitor_) monitor_->SetCommand(row, target, arguments);
        slots_.StartOnDesk(Quoted(target), arguments, d, row);
      } else if (monitor_) {
        monitor_->SetCommand(row, shortcut, "");
        monitor_->SetStatus(row, AS_BAD_SHORTCUT);
      }
    });
    ++position;
  }
  pldLog(4, "Leaving CPLMain::DesktopStartup");
}

bool CAutoStartup::EnumerateDirectory(const std::string& folder, const char* pattern,
                                      std::vector<std::string>& out) {
  // Appends without clearing. No matching file also gives INVALID_HANDLE_VALUE, so an empty folder
  // is logged as a failure.
  const std::string search = folder + "\\" + pattern;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(search.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    pldLog(1, "CPLMain::EnumerateDirectory(%s, %s) failed, error %u", folder.c_str(), pattern,
           unsigned(GetLastError()));
    return false;
  }
  do {
    // Ends the name within its buffer before it is joined to the folder.
    found.cFileName[MAX_PATH - 1] = 0;
    out.push_back(folder + "\\" + found.cFileName);
    pldLog(3, "Enumerated file: %s", out.back().c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return true;
}
