// The help file: "Plurana.chm" in the installation folder, opened with HTML Help at a topic.
// UI thread.
#pragma once
#include <windows.h>
#include <string>

// The help file's path: installDir\Plurana.chm, or the one next to the running program when the
// installation folder has none. Empty when neither exists.
std::string HelpFilePath(const std::string& installDir);

// Opens the help file at topic (a page such as "Toolbar.htm"; null: the first page) through
// HTML Help (hhctrl.ocx), else through hh.exe. Failures are logged as "<caller>: Failed to get
// help file" and told to the user; the result says whether the help opened.
bool ShowHelpTopic(HWND owner, const std::string& installDir, const char* topic, const char* caller);
