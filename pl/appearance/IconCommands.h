// CIconCommands: the icon commands of the context-menu handler, the Arrange window and the options:
// move, copy, remove and position desktop icons across the desktops' sets (CIconSets), storing the
// changed sets and, with reload, showing the current desktop's set again (CIconLayout). UI thread
// only; failures are logged and reported as false.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "IconLayout.h"
#include "IconSets.h"

class CIconCommands {
 public:
  CIconCommands(CIconSets& sets, CIconLayout& layout, std::function<int()> current);

  bool AddIconToDesktop(const IconRecord& record, int d, bool reload);
  bool RemoveIconFromDesktop(const std::string& name, int d, bool reload);
  bool SetIconPositionOnAllDesktops(const std::string& name, LONG x, LONG y, int skip, bool reload);
  bool MoveCopyIconToDesktop(bool move, const std::string& name, int target, int source, bool reload);

  // External codes 23 and 24 for the names the context-menu handler left.
  void PositionIconOnAllDesktops(const std::vector<std::string>& names);
  void RemoveIconsFromCurrentDesktop(const std::vector<std::string>& names);

 private:
  bool ReloadCurrent() { return layout_.LoadDesktopIcons(current_(), true); }

  CIconSets& sets_;
  CIconLayout& layout_;
  std::function<int()> current_;
};
