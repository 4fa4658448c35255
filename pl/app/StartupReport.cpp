/*
 * Runs two start-up checks. The failure report compares the exception log's last-write time with
 * the time stored in LastExceptionReport. When the log is newer, it backs up the debug log, shows
 * the report, then stores the log's time, so each change of the log is reported once. The
 * debug-level warning offers OK and Disable from level 4 up.
 */
#include "StartupReport.h"
#include "Reg.h"
#include "TcxMsgBox.h"
#include "plDebug.h"
#include "plMain.h"
#include "plWire.h"

void ReportPreviousFailures(CPLMain& main, const std::string& debugFile) {
  // Access 0 is enough to read the file times. A missing log means there is nothing to report.
  HANDLE log = CreateFileA(PLD_EXCEPTION_LOG, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  FILETIME written{};
  BOOL haveTime = GetFileTime(log, nullptr, nullptr, &written);
  CloseHandle(log);
  if (!haveTime) return;

  CReg reg(PL_REG_SETTINGS);
  FILETIME reported{};
  reg.ReadBinary("LastExceptionReport", &reported, sizeof(reported));
  // A log time equal to or older than the stored one has already been reported.
  if (CompareFileTime(&written, &reported) <= 0) return;

  std::string backup;
  if (!debugFile.empty()) {
    DWORD attributes = GetFileAttributesA(debugFile.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      backup = debugFile + ".bak";
      // A failed copy clears backup, so the report names only the exception log.
      if (!CopyFileA(debugFile.c_str(), backup.c_str(), FALSE)) backup.clear();
    }
  }
  std::string text =
      "Plurana has detected that the previous Plurana\nsession experienced unexpected internal failures.\n\n"
      "Important information is stored in the following file(s):\n\n";
  text += "     " PLD_EXCEPTION_LOG "\n";
  if (!backup.empty()) text += "     " + backup;
  text += "\n\nPlease send these files to support@quarrowin.example. You will be\n"
          "notified the next time an interal failure is discovered.";
  main.MessageBox(text.c_str(), "Plurana - Internal Errors", MB_OK | MB_ICONEXCLAMATION);
  // The time is stored only after the box closes, so a run that ends while the box is up reports
  // again.
  reg.SetValue("LastExceptionReport", &written, sizeof(written), REG_BINARY);
}

void WarnAboutDebugLevel(CPLMain& main, HICON windowIcon, unsigned level) {
  if (level < 4) return;
  TcxMsgBox box(nullptr);
  box.m_title = "Plurana - Debug Logging";
  box.SetWindowIcon(windowIcon);
  box.SetIcon(IDI_EXCLAMATION);
  box.SetText(
      "A high level of debug logging is enabled. Please note that debug at the\n"
      "current level can seriously affect Plurana' performance. You can\n"
      "change the debug level from the Options menu or by clicking Disable.");
  box.AddButton("OK", TcxMsgBox::Default);
  box.AddButton("Disable");
  box.DoModal();
  // Index 1 is Disable, the second button added.
  if (box.PressedIndex() == 1) main.SetDebugLevel(0);
}
