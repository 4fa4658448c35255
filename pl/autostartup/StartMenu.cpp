/*
 * Builds the per-user start-menu folder with its shortcuts and AutoStartup folder tree, and finds
 * that folder again later, asking the user when it has gone. CreateStartMenu first tests the
 * StartMenuFolder value and does nothing when it exists. Otherwise it resolves the Programs folder
 * and the install directory, makes the base folder, then walks the Layout entries in order,
 * creating each folder or shortcut. Only when every stopping entry succeeds does it record
 * StartMenuFolder and StartMenuFolderRelative, so after a failed run the next call tries again.
 * LocateAutoStartupFolder reads the recorded folder through GetStartMenuFolder and, if it is
 * missing, asks, browses and stores the choice with SetStartMenuFolder.
 */
#include "StartMenu.h"
#include <shlobj.h>
#include "Reg.h"
#include "SehGuard.h"
#include "ShellLinks.h"
#include "TcxMsgBox.h"
#include "plDebug.h"
#include "plWire.h"
#include <vector>

namespace {

// Registry value names under the settings and warnings keys; kFolderValue also serves as the
// marker that CreateStartMenu tests to see whether the menu was already made.
constexpr const char* kFolderValue = "StartMenuFolder";
constexpr const char* kRelativeValue = "StartMenuFolderRelative";
constexpr const char* kFolderWarning = "ShowStartMenuFolderWarning";
constexpr const char* kFolderTitle = "Plurana - Start Menu Folder";
// How many "Switch to\Desktop n" shortcuts and AutoStartup "Desktop n" subfolders are made,
// numbered from 1 up to this value.
constexpr int kSwitchShortcuts = 5;

// Resolves a CSIDL to a file-system path through its item id list. The list is freed whether or
// not the path conversion works, and `path` is written only on success. A null message makes that
// failure silent.
bool SpecialFolder(int csidl, std::string& path, const char* locationFailure, const char* pathFailure) {
  LPITEMIDLIST pidl = nullptr;
  // A null list with a success code also counts as a failure, since SHGetPathFromIDListA needs a
  // list.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) {
    if (locationFailure) pldLog(1, "%s", locationFailure);
    return false;
  }
  // SHGetPathFromIDListA writes up to MAX_PATH characters, and returns FALSE for a virtual folder
  // that has no file-system path.
  char buffer[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListA(pidl, buffer);
  CoTaskMemFree(pidl);
  if (!ok) {
    if (pathFailure) pldLog(1, "%s", pathFailure);
    return false;
  }
  path = buffer;
  return true;
}

// True when the folder already exists or was just created. CreateDirectoryA makes only the last
// component, so Layout lists each folder before anything inside it.
bool MakeFolder(const std::string& path) { return IsDirectory(path) || CreateDirectoryA(path.c_str(), nullptr); }

// One entry of the start-menu layout: a folder (no target) or a shortcut.
struct Entry {
  std::string path;
  std::string target;  // empty: a folder
  // Command line of a shortcut; each Switch to shortcut carries its desktop number, e.g. "3" for
  // Desktop 3.lnk.
  std::string arguments;
  std::string description;
  const char* failure;  // logged with the path when the entry cannot be made
  bool stops;           // a failure ends the creation
};

// The ordered entries under p (the program's start-menu folder), with shortcut targets in i (the
// install directory). They are the five top-level shortcuts, the Switch to folder and its
// shortcuts, then the AutoStartup folder with its Desktop n, Global and Hidden subfolders, and
// last a shortcut to the AutoStartup text.
std::vector<Entry> Layout(const std::string& p, const std::string& i) {
  const std::string exe = i + "\\pl.exe";
  std::vector<Entry> entries = {
      {p + "\\Start Plurana.lnk", exe, "", "Plurana", "CPLMain::CreateStartMenu: Failed to create Plurana shortcut %s",
       true},
      {p + "\\Help.lnk", i + "\\Plurana.chm", "", "Help",
       "CPLMain::CreateStartMenu: Failed to create Plurana Help shortcut %s", true},
      {p + "\\License.lnk", i + "\\license.txt", "", "License",
       "CPLMain::CreateStartMenu: Failed to create Plurana License shortcut %s", true},
      {p + "\\Readme.lnk", i + "\\readme.txt", "", "Readme",
       "CPLMain::CreateStartMenu: Failed to create Plurana Readme shortcut %s", true},
      {p + "\\Browse AutoStartup Folder.lnk", p + "\\AutoStartup", "", "Browse AutoStartup Folder",
       "CPLMain::CreateStartMenu: Failed to create Plurana Browse AutoStartup Folder shortcut %s", true},
      {p + "\\Switch to", "", "", "", "CPLMain::CreateStartMenu: Failed to create Plurana Switch to folder %s", true},
  };
  // With kSwitchShortcuts at 5 this adds Desktop 1.lnk to Desktop 5.lnk, each starting pl.exe with
  // its number as the only argument; e.g. Desktop 2.lnk runs pl.exe with "2".
  for (int n = 1; n <= kSwitchShortcuts; ++n)
    entries.push_back({p + "\\Switch to\\Desktop " + std::to_string(n) + ".lnk", exe, std::to_string(n), "Switch",
                       "CPLMain::CreateStartMenu: Failed to create Plurana Browse AutoStartup Folder shortcut %s", true});
  const std::string a = p + "\\AutoStartup";
  const char* folderFailure = "CPLMain::CreateStartMenu: Failed to create Plurana AutoStartup folder %s";
  entries.push_back({a, "", "", "", folderFailure, true});
  for (int n = 1; n <= kSwitchShortcuts; ++n)
    entries.push_back({a + "\\Desktop " + std::to_string(n), "", "", "", folderFailure, true});
  entries.push_back({a + "\\Global", "", "", "", folderFailure, true});
  entries.push_back({a + "\\Hidden", "", "", "", folderFailure, true});
  // The only entry with stops false: a failure here is logged, but the folder is still recorded as
  // created.
  entries.push_back({a + "\\Configuring AutoStartup.lnk", i + "\\Configuring AutoStartup.txt", "",
                     "Configuring AutoStartup",
                     "CPLMain::CreateStartMenu: Failed to create Plurana Browse AutoStartup shortcut %s", false});
  return entries;
}

// Returns the InstallDir value from the machine-wide key when it can be read and is not empty;
// otherwise it logs at level 1 and returns the caller's fallback.
std::string InstallDir(const std::string& fallback) {
  std::string dir;
  CReg machine(PL_REG_ROOT, HKEY_LOCAL_MACHINE, KEY_READ, CReg::Missing::Fail);
  if (machine.IsOpen() && machine.ReadString("InstallDir", dir) && !dir.empty()) return dir;
  pldLog(1, "CPMain::CreateStartMenu: Failed to obtain installation directory");
  return fallback;
}

// "Plurana was unable to locate ...": true when the user wants to look for the folder.
bool AskToLocate(HWND owner, HICON windowIcon) {
  CReg warnings(PL_REG_WARNINGS);
  // When the value cannot be read, show stays 1, so the question appears unless the user turned it
  // off. A value of 0 skips the box and counts as No.
  DWORD show = 1;
  warnings.ReadDword(kFolderWarning, show);
  if (!show) return false;
  TcxMsgBox box(owner);
  box.m_title = kFolderTitle;
  box.SetWindowIcon(windowIcon);
  box.SetIcon(IDI_QUESTION);
  box.SetText(
      "Plurana was unable to locate it's Start Menu folder. This folder is used by Plurana' AutoStartup "
      "feature.\n\nDo you want to attempt to locate the folder now?");
  box.AddButton("&Yes", TcxMsgBox::Default);
  box.AddButton("&No", TcxMsgBox::Escape);
  box.AddCheckBox("Do not show this message again");
  box.DoModal();
  // The checkbox is honoured whichever button was pressed, so No with the checkbox ticked also
  // silences later questions.
  if (box.GetCheckBox(0)) warnings.WriteDword(kFolderWarning, 0);
  // Only the first button (Yes) gives true.
  return box.PressedIndex() == 0;
}

// The folder browser, rooted at the user's Start Menu folder; "" when abandoned.
std::string BrowseForFolder(HWND owner) {
  LPITEMIDLIST root = nullptr;
  // If this fails, root stays null, and a null pidlRoot makes the browser start at the root of the
  // shell namespace.
  SHGetSpecialFolderLocation(nullptr, CSIDL_STARTMENU, &root);
  char display[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.pidlRoot = root;
  info.pszDisplayName = display;
  info.lpszTitle = kFolderTitle;
  // BIF_RETURNONLYFSDIRS accepts only file-system folders, so a chosen item normally converts to a
  // path.
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  std::string folder;
  char path[MAX_PATH] = {};
  // A cancelled dialog returns null and leaves folder empty. Both id lists come from the shell
  // allocator and are freed with CoTaskMemFree.
  if (chosen && SHGetPathFromIDListA(chosen, path)) folder = path;
  if (chosen) CoTaskMemFree(chosen);
  if (root) CoTaskMemFree(root);
  return folder;
}

}  // namespace

// False for a missing path and for a plain file; a failed GetFileAttributesA returns
// INVALID_FILE_ATTRIBUTES.
bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateStartMenu(const std::string& installDir) {
  pldLog(4, "Entered CPLMain::CreateStartMenu");
  return PL_GUARD(false, [&]() -> bool {
    CReg settings(PL_REG_SETTINGS);
    // QueryValue with null buffers only tests whether the value exists; its content is not read.
    if (settings.QueryValue(kFolderValue, nullptr, nullptr)) {
      pldLog(4, "Leaving CPLMain::CreateStartMenu=TRUE (Start menu exists)");
      return true;
    }
    std::string programs;
    if (!SpecialFolder(CSIDL_PROGRAMS, programs, "CPLMain::CreateStartMenu: Failed to get start menu location",
                       "CPLMain::CreateStartMenu: Failed to get start menu path from IDList"))
      return false;
    // Shortcut targets fall back to the installDir argument when the registry gives no install
    // directory.
    const std::string i = InstallDir(installDir);
    const std::string p = programs + "\\Plurana";
    // Every Layout entry lives inside this folder, so it must exist first; only its last component
    // is created.
    if (!MakeFolder(p)) {
      pldLog(1, "CPLMain::CreateStartMenu: Failed to create Plurana folder %s", p.c_str());
      return false;
    }
    for (const Entry& e : Layout(p, i)) {
      bool made = e.target.empty() ? MakeFolder(e.path)
                                   : CreateShortcut(e.path, e.target, e.arguments, e.target == i + "\\pl.exe" ? e.target : "",
                                                    0, e.description);
      if (made) continue;
      pldLog(1, e.failure, e.path.c_str());
      // A stopping failure returns before the registry values are written, so the next call walks
      // the whole layout again, and MakeFolder accepts the folders already made.
      if (e.stops) return false;
    }
    // StartMenuFolder holds the full path and StartMenuFolderRelative the name under Programs;
    // neither write result is checked.
    settings.WriteString(kFolderValue, p);
    settings.WriteString(kRelativeValue, "Plurana");
    pldLog(4, "Leaving CPLMain::CreateStartMenu=TRUE");
    return true;
  });
}

bool GetStartMenuFolder(std::string& folder) {
  pldLog(4, "Entered CPMain::GetStartMenuFolder(%s)", folder.c_str());
  return PL_GUARD(false, [&]() -> bool {
    // A non-empty folder from the caller is checked as given, without reading the registry.
    if (folder.empty()) {
      CReg settings(PL_REG_SETTINGS);
      if (!settings.ReadString(kFolderValue, folder) || folder.empty()) {
        pldLog(4, "Leaving CPMain::GetStartMenuFolder=FALSE (Unable to read StartMenuFolder from registry)");
        return false;
      }
    }
    // A recorded folder that has since been deleted or renamed gives false, and this is what makes
    // LocateAutoStartupFolder ask the user.
    if (!IsDirectory(folder)) {
      pldLog(4, "Leaving CPMain::GetStartMenuFolder=FALSE (%s doesn't exist)", folder.c_str());
      return false;
    }
    pldLog(4, "Leaving CPMain::GetStartMenuFolder=TRUE");
    return true;
  });
}

bool SetStartMenuFolder(const std::string& folder) {
  pldLog(4, "Entered CPLMain::SetStartMenuFolder(%s)", folder.c_str());
  return PL_GUARD(false, [&]() -> bool {
    CReg settings(PL_REG_SETTINGS);
    // Only the registry value changes; the folder is neither created nor checked.
    bool ok = settings.WriteString(kFolderValue, folder);
    pldLog(4, "Leaving CPLMain::SetStartMenuFolder=%s", ok ? "TRUE" : "FALSE");
    return ok;
  });
}

// Returns "<start-menu folder>\AutoStartup" without any UI when the recorded folder exists.
// Otherwise it asks and browses, and gives "" when the user declines or cancels. The guard also
// yields "" if the body is cut short.
std::string LocateAutoStartupFolder(HWND owner, HICON windowIcon) {
  return PL_GUARD(std::string(), [&]() -> std::string {
    std::string folder;
    if (!GetStartMenuFolder(folder)) {
      // GetStartMenuFolder may have filled folder from the registry before finding it missing, so
      // it is cleared to keep that stale path out of the result.
      folder.clear();
      if (!AskToLocate(owner, windowIcon)) return std::string();
      folder = BrowseForFolder(owner);
      if (folder.empty()) return std::string();
      // The choice is recorded so that the next start finds it without asking; the result of the
      // write is ignored.
      SetStartMenuFolder(folder);
    }
    return folder + "\\AutoStartup";
  });
}
