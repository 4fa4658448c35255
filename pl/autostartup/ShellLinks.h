// Shell links (.lnk) through IShellLinkA / IPersistFile: writing the program's start-menu entries
// and reading what an AutoStartup shortcut starts. The calling thread must have COM initialised
// (GetShortcutTarget initialises it itself). Failures are logged and answered with false.
#pragma once
#include <string>

// Saves a shortcut at `path` to `target` with its arguments, icon and description.
bool CreateShortcut(const std::string& path, const std::string& target, const std::string& arguments,
                    const std::string& iconFile, int iconIndex, const std::string& description);

// What starting the shortcut at `path` runs. A shortcut to a document gives the program associated
// with the document as target and the document as arguments.
bool GetShortcutTarget(const std::string& path, std::string& target, std::string& arguments);
