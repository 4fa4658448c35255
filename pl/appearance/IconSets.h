// CIconSets: which desktop icons each desktop shows and where. Eleven ordered sets of icon records
// (desktops 0-8, the global set 9, the start-up layout 10), each with its valid flag, and their
// registry form: one 8-byte REG_BINARY value (x, y) per icon under Desktop<n>\Icon Positions and
// IconPositionsValid under Desktop<n>. Names compare case-sensitively; a set may hold a name more
// than once and the first record wins. UI thread only; registry failures are logged and reported
// as false, and a bad slot number is refused.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

struct IconRecord {
  std::string name;
  LONG x = 0;
  LONG y = 0;
};

constexpr LONG PL_ICON_PARKED = 4096;     // x and y of an icon removed from a desktop
constexpr LONG PL_ICON_NEW_X = 21;        // where an icon without a known position goes
constexpr LONG PL_ICON_NEW_Y = 2;

class CIconSets {
 public:
  // deskCount answers the number of desktops in use.
  explicit CIconSets(std::function<int()> deskCount);

  static bool ValidSlot(int d);
  std::vector<IconRecord>& Set(int d);
  const std::vector<IconRecord>& Set(int d) const;
  bool Valid(int d) const { return ValidSlot(d) && valid_[d]; }

  // The first record of set d with that name; null (logged) when there is none.
  IconRecord* FindIconByName(int d, const std::string& name);
  bool GetIconPosition(int d, const std::string& name, POINT& position) const;
  // Present: a record with that name below x = 4096. With excludeGlobal, an icon of the global
  // set counts as on no other desktop.
  bool IsIconOnDesktop(const std::string& name, int d, bool excludeGlobal) const;
  bool IsIconOnOtherDesktop(const std::string& name, int skip) const;
  int GetNumberOfIcons(int d) const;
  int DeskCount() const { return deskCount_(); }

  // Registry to set d (a set never written stays empty; the global one is then rebuilt).
  bool LoadIconPositions(int d);
  // Set d to the registry, then IconPositionsValid = 1.
  bool SaveIconPositions(int d);
  // Deletes Desktop<d+1>\Icon Positions with everything in it.
  static void DeleteStoredPositions(int d);
  // The global set from the desktop folder's items that are no files or folders (My Computer and
  // the like), one below the other at x = 21; then stored.
  bool SetupDefaultGlobalIcons();

 private:
  static const IconRecord* First(const std::vector<IconRecord>& set, const std::string& name);

  std::function<int()> deskCount_;
  std::vector<IconRecord> sets_[11];
  bool valid_[11] = {};
};

// Key of slot d under the Plurana root: "Settings\Desktop<d+1>".
std::string IconSlotKey(int d);
