/*
 * Records the current desktop's last active window from activation reports, falling back to the
 * last managed window seen when focus moves to an unmanaged one.
 */
#include "ActivationTracker.h"

void CActivationTracker::OnWindowActivation(bool deactivated, HWND w) {
  const int current = model_.Current();
  if (deactivated) w = GetForegroundWindow();
  if ((deactivated && !w) || model_.IsManagedWindow(w, true)) {
    model_.SetLastActiveWindow(current, w);
    mostRecentlyActivated_ = w;
  } else if (deactivated) {
    model_.SetLastActiveWindow(current, mostRecentlyActivated_);
  }
}
