// Start-up checks of the log: the report of internal failures recorded by an earlier run (once per
// change of the exception log) and the warning about a high debug level. UI thread.
#pragma once
#include <windows.h>
#include <string>

class CPLMain;

// Shows the "Internal Errors" report when the exception log is newer than LastExceptionReport,
// after copying the debug log (debugFile, when it names a file) to debugFile + ".bak".
void ReportPreviousFailures(CPLMain& main, const std::string& debugFile);
// With a level of 4 or more: the "Debug Logging" warning; "Disable" sets the level to 0 for this run.
void WarnAboutDebugLevel(CPLMain& main, HICON windowIcon, unsigned level);
