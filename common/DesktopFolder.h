// The shell's desktop folder as a list of items: the files and folders of the user's desktop
// directory and the shell's own items (My Computer and the like). UI thread (COM initialised).
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <functional>
#include <string>

enum class DesktopWalk { Ok, NoAllocator, NoDesktop, NoEnumeration };

// Calls visit for every child of the desktop folder (folders, non-folders and hidden items) with
// the folder, the child's identifier (freed after the call) and its normal display name in the
// ANSI code page, at most 260 bytes (empty when it has none or it does not convert). Returns the
// step that failed, or Ok.
DesktopWalk ForEachDesktopItem(const std::function<void(IShellFolder* desktop, LPCITEMIDLIST item, const std::string& name)>& visit);
