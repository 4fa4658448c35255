/*
 * Writes and reads Windows shortcut files through the shell's IShellLinkA object and its
 * IPersistFile. CreateLink builds both interfaces for either direction. The shell takes wide file
 * paths, which Wide converts from the ANSI code page. CreateShortcut sets the target, arguments,
 * icon and description, then saves. GetShortcutTarget loads a shortcut, swaps a document target
 * for the program that opens it, and returns the command in two parts; every failing step is
 * logged and gives false.
 */
#include "ShellLinks.h"
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plDebug.h"

namespace {

std::wstring Wide(const std::string& s) {
  // Each ANSI byte gives at most one UTF-16 unit, so the input length plus the terminator is
  // enough. n counts the terminator, which is cut off.
  std::wstring out(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &out[0], int(out.size()));
  out.resize(n > 0 ? size_t(n - 1) : 0);
  return out;
}

std::string ShortPath(const std::string& path) {
  char buffer[1024] = {};
  DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
  // Falls back to the given path when the call fails or the buffer is too small, so two spellings
  // of one file compare equal only when both resolve.
  return n > 0 && n < sizeof(buffer) ? std::string(buffer) : path;
}

enum class LinkStep { Done, CreateFailed, QueryFailed };

// The shell link object with its IPersistFile.
LinkStep CreateLink(ComPtr<IShellLinkA>& link, ComPtr<IPersistFile>& file) {
  // Needs COM initialised on the calling thread: CreateShortcut leaves that to its caller, while
  // GetShortcutTarget does it itself.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
    return LinkStep::CreateFailed;
  return SUCCEEDED(link.As(IID_IPersistFile, file)) ? LinkStep::Done : LinkStep::QueryFailed;
}

}  // namespace

bool CreateShortcut(const std::string& path, const std::string& target, const std::string& arguments,
                    const std::string& iconFile, int iconIndex, const std::string& description) {
  pldLog(4, "Entered CPLMain::CreateShortcut(%s, %s, %s, %s, %d, %s)", path.c_str(), target.c_str(),
         arguments.c_str(), iconFile.c_str(), iconIndex, description.c_str());
  return PL_GUARD(false, [&]() -> bool {
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    switch (CreateLink(link, file)) {
      case LinkStep::CreateFailed:
        pldLog(4, "Leaving CPLMain::CreateShortcut=FALSE (Failed to create IShellLink object");
        return false;
      case LinkStep::QueryFailed:
        pldLog(4, "Leaving CPLMain::CreateShortcut=FALSE (Failed to create IPersistFile object");
        return false;
      case LinkStep::Done: break;
    }
    if (FAILED(link->SetPath(target.c_str()))) {
      pldLog(4, "Leaving CPLMain::CreateShortcut=FALSE (Failed to SetPath %s)", target.c_str());
      return false;
    }
    if (FAILED(link->SetArguments(arguments.c_str()))) {
      pldLog(4, "Leaving CPLMain::CreateShortcut=FALSE (Failed to SetArguments %s)", arguments.c_str());
      return false;
    }
    if (FAILED(link->SetIconLocation(iconFile.c_str(), iconIndex)) ||
        FAILED(link->SetDescription(description.c_str()))) {
      pldLog(4, "Leaving CPLMain::CreateShorcut=FALSE (Failed to set icon)");
      return false;
    }
    std::wstring wide = Wide(path);
    if (FAILED(file->Save(wide.c_str(), TRUE))) {
      pldLog(4, "Leaving CPLMain::CreateShortcut=FALSE (Failed to set target %S)", wide.c_str());
      return false;
    }
    pldLog(4, "Leaving CPLMain::CreateShortcut=TRUE");
    return true;
  });
}

bool GetShortcutTarget(const std::string& path, std::string& target, std::string& arguments) {
  pldLog(4, "Entered CPLMain::GetShortcutTarget(%s)", path.c_str());
  // The outputs are cleared first, so every failure leaves them empty.
  target.clear();
  arguments.clear();
  return PL_GUARD(false, [&]() -> bool {
    HRESULT init = CoInitialize(nullptr);
    // Declared before the link objects, so they are released before COM is uninitialised. S_FALSE
    // also counts as success and is balanced too.
    struct Uninit {
      HRESULT hr;
      ~Uninit() { if (SUCCEEDED(hr)) CoUninitialize(); }
    } uninit{init};
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    switch (CreateLink(link, file)) {
      case LinkStep::CreateFailed:
        pldLog(4, "Leaving CPLMain::GetShortcutTarget=FALSE (Failed to initiailise instance of ShellLink");
        return false;
      case LinkStep::QueryFailed:
        pldLog(4, "Leaving CPLMain::GetShortcutTarget=FALSE (Failed to query instance of ShellLink");
        return false;
      case LinkStep::Done: break;
    }
    if (FAILED(file->Load(Wide(path).c_str(), STGM_READ))) {
      pldLog(4, "Leaving CPLMain::GetShortcutTarget=FALSE (Failed to load shortcut %s into instance)", path.c_str());
      return false;
    }
    // Without a find-data record to fill, some shells answer garbage here.
    char buffer[MAX_PATH + 1] = {};
    WIN32_FIND_DATAA found{};
    if (FAILED(link->GetPath(buffer, MAX_PATH, &found, SLGP_UNCPRIORITY))) {
      pldLog(4, "Leaving CPLMain::GetShortcutTarget=FALSE (Failed to get shortcut %s path)", path.c_str());
      return false;
    }
    buffer[MAX_PATH] = 0;
    target = buffer;
    if (!target.empty()) {
      char program[MAX_PATH + 1] = {};
      // A result above 32 means the shell found an associated program.
      UINT_PTR result = UINT_PTR(FindExecutableA(target.c_str(), nullptr, program));
      program[MAX_PATH] = 0;
      // A document target is replaced by its program, with the document quoted as the argument:
      // C:\docs\a.txt becomes C:\tools\viewer.exe with "C:\docs\a.txt". Short forms are compared
      // so that long and 8.3 spellings match. A program that resolves to itself is left as it was.
      if (result > 32 && program[0] && ShortPath(program) != ShortPath(target)) {
        arguments = "\"" + target + "\"";
        target = program;
      }
    }
    // The shortcut's own arguments are read only when no document argument was set above.
    if (arguments.empty()) {
      char args[MAX_PATH + 1] = {};
      if (FAILED(link->GetArguments(args, MAX_PATH))) {
        pldLog(4, "Leaving CPLMain::GetShortcutTarget=FALSE (Failed to get shortcut %s arguments)", path.c_str());
        return false;
      }
      args[MAX_PATH] = 0;
      arguments = args;
    }
    pldLog(4, "Leaving CPLMain::GetShortcutTarget=TRUE");
    return true;
  });
}
