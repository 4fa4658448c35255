// CActivationTracker: the last active window of the current desktop, from the (de)activation
// reports of the hooks outside switches; the desktop gets it back when it is entered again.
// UI thread only; the reported handle is checked against the model before it is kept.
#pragma once
#include <windows.h>
#include "DeskModel.h"

class CActivationTracker {
 public:
  explicit CActivationTracker(CDeskModel& model) : model_(model) {}

  // EXT_WINDOW_ACTIVATED (deactivated false, w the window) or EXT_WINDOW_DEACTIVATED (true).
  void OnWindowActivation(bool deactivated, HWND w);

 private:
  CDeskModel& model_;
  HWND mostRecentlyActivated_ = nullptr;
};
