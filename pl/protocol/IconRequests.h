// IIconRequests: what the protocol asks of the per-desktop desktop-icon layouts (the context-menu
// handler's icon codes, suspend, the icon-position code). Set on CExternalMessages by pointer;
// without one the requests are read, logged and dropped. UI thread only.
#pragma once
#include <string>
#include <vector>

class IIconRequests {
 public:
  virtual bool SaveIconLayout() = 0;  // the current desktop's
  virtual bool LoadIconLayout() = 0;
  virtual bool IsGlobalIcon(const std::string& name) = 0;
  virtual void MoveCopyIconToDesktop(bool move, const std::string& name, int target, int source) = 0;
  virtual void PositionIconOnAllDesktops(const std::vector<std::string>& names) = 0;
  virtual void RemoveIconsFromCurrentDesktop(const std::vector<std::string>& names) = 0;

 protected:
  ~IIconRequests() = default;
};
