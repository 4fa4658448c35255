/*
 * Finds Plurana.chm and opens it, optionally at a topic. The file is looked for in the install
 * folder first and then in the executable's folder. It opens through HtmlHelpA from hhctrl.ocx,
 * then through hh.exe. A missing file, or both attempts failing, ends in a message box and false.
 */
#include "Help.h"
#include <shellapi.h>
#include "plDebug.h"

namespace {

constexpr UINT kHhDisplayTopic = 0;  // HH_DISPLAY_TOPIC
typedef HWND(WINAPI* HtmlHelpAFn)(HWND, LPCSTR, UINT, DWORD_PTR);

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that fills the buffer (n == MAX_PATH) may be truncated, so the folder is left empty.
  // The result has no trailing backslash.
  std::string folder(path, n < MAX_PATH ? n : 0);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// hhctrl.ocx is loaded on first use and kept: the viewer it opens lives in this process.
HtmlHelpAFn HtmlHelpEntry() {
  // Runs once: a failed load or lookup stays nullptr and is not retried.
  static HtmlHelpAFn entry = [] {
    HMODULE hh = LoadLibraryA("hhctrl.ocx");
    return hh ? reinterpret_cast<HtmlHelpAFn>(reinterpret_cast<void*>(GetProcAddress(hh, "HtmlHelpA"))) : nullptr;
  }();
  return entry;
}

}  // namespace

std::string HelpFilePath(const std::string& installDir) {
  for (const std::string& folder : {installDir, ProgramFolder()}) {
    if (folder.empty()) continue;
    // A trailing backslash is not doubled: a folder given with or without one yields the same
    // folder\Plurana.chm.
    std::string path = folder + (folder.back() == '\\' ? "" : "\\") + "Plurana.chm";
    if (FileExists(path)) return path;
  }
  return std::string();
}

bool ShowHelpTopic(HWND owner, const std::string& installDir, const char* topic, const char* caller) {
  std::string file = HelpFilePath(installDir);
  if (file.empty()) {
    pldLog(1, "%s: Failed to get help file", caller);
    MessageBoxA(owner, "The help file Plurana.chm was not found in the installation folder.", "Plurana - Help",
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // A topic is addressed inside the file as file::/topic; a null or empty topic opens the file
  // alone.
  std::string target = topic && *topic ? file + "::/" + topic : file;
  // A nullptr window from HtmlHelpA falls through to hh.exe; ShellExecuteA reports success with a
  // value above 32.
  if (HtmlHelpAFn htmlHelp = HtmlHelpEntry()) {
    if (htmlHelp(GetDesktopWindow(), target.c_str(), kHhDisplayTopic, 0)) return true;
  }
  // hh.exe shows the same pages in a process of its own.
  if (reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", "hh.exe", target.c_str(), nullptr, SW_SHOWNORMAL)) > 32)
    return true;
  pldLog(1, "%s: Failed to open help file %s", caller, file.c_str());
  MessageBoxA(owner, ("The help file " + file + " could not be opened.").c_str(), "Plurana - Help",
              MB_OK | MB_ICONEXCLAMATION);
  return false;
}
