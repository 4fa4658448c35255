// CMoveCopy: moving and copying windows between desktops (with the companion and owned windows
// that must follow them), making windows global, and the persistent-global list that makes
// matching windows global again whenever they appear. UI thread only; invalid windows or desktops
// give a logged false and change nothing; faults are caught and logged.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "DeskModel.h"
#include "Settings.h"
#include "WindowQuery.h"

enum class Transfer { Copy, Move };

class CMoveCopy {
 public:
  CMoveCopy(CDeskModel& model, Settings& settings, CWindowQuery& query);

  // target: 0 to N - 1, 9 (global) or 10; source: the desktop the window leaves when moving.
  bool MoveCopyWindowToDesktop(Transfer how, HWND w, int target, int source);
  // The desktop that window w leaves when it is moved to target (the source of a move request).
  int MoveSource(HWND w, int target) const;

  bool IsPersistentGlobal(HWND w);
  void AddToPersistentGlobal(HWND w);
  void RemoveFromPersistentGlobal(HWND w);
  // Visible managed windows without a desktop map that match the list become global.
  void AddPersistentGlobalWindows();

 private:
  enum class Companions { Follow, Skip };
  bool MoveCopy(Transfer how, HWND w, int target, int source, Companions companions, int depth);
  void MoveCompanions(Transfer how, HWND w, int target, int source, int depth);
  bool OthersRemainOnSource(HWND owner, HWND moved, int source) const;
  std::vector<HWND> SourceWindows(int source) const;
  bool Listed(HWND w, int slot) const;
  static bool IsConsoleClass(const std::string& cls);
  bool Describe(HWND w, PersistentGlobal& entry, int moduleTries);

  CDeskModel& model_;
  Settings& settings_;
  CWindowQuery& query_;
};
