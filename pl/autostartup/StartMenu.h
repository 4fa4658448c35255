// The program's start-menu folder: its entries, created once per user (StartMenuFolder and
// StartMenuFolderRelative in Settings record it), and the question at start-up when the folder
// has gone. UI thread with COM initialised; failures are logged and answered with false.
#pragma once
#include <windows.h>
#include <string>

// Creates "<Programs>\Plurana" with its shortcuts and the AutoStartup folder tree, unless
// StartMenuFolder is already set. installDir is the folder of pl.exe, used when the installer
// recorded none.
bool CreateStartMenu(const std::string& installDir);
// Reads StartMenuFolder when `folder` is empty; true when the folder exists.
bool GetStartMenuFolder(std::string& folder);
bool SetStartMenuFolder(const std::string& folder);

bool IsDirectory(const std::string& path);

// The AutoStartup base folder ("<start-menu folder>\AutoStartup"), or "" when the start-menu folder
// is unknown. When it cannot be found and ShowStartMenuFolderWarning allows, asks the user (owned
// by `owner`) and lets them browse for it from the Start Menu folder.
std::string LocateAutoStartupFolder(HWND owner, HICON windowIcon);
