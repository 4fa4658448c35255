// COptionTree: the option tree of the Options dialog. A scrolling child window with one row per
// group or item: a group is a push-like button that opens and closes its rows; an item is a label
// in the left column and a real control in the value column (check box, drop-down list, number
// with spin control, edit, password edit, hotkey control, information text, a file name with a
// browse button, an icon as file name and index with a browse button). The help text of the row
// last clicked or focused goes to the information pane given at creation. Row controls carry the
// ids kFirstRowId + 2 * row (label) and + 1 (value), the browse buttons kFirstExtraId + 2 * row and
// the icon index edits + 1. UI thread only.
#pragma once
#include <windows.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include "framework/Window.h"

enum class OptionKind { Group, Check, Choice, Number, Text, Password, HotKey, File, Icon, Info };

class COptionTree : public CWindow {
 public:
  static constexpr int kFirstRowId = 2000;
  static constexpr int kFirstExtraId = 12000;

  bool CreateTree(HWND parent, int id, const RECT& place, HFONT font, HWND infoPane);
  void SetDivider(int x) { divider_ = x; }
  void Move(const RECT& place);

  // A group or item under group `parent` (-1: top level); its row index.
  int AddGroup(int parent, const std::string& label, const std::string& help);
  int AddItem(int group, OptionKind kind, const std::string& label, const std::string& help);
  void SetChoices(int row, std::initializer_list<const char*> texts);
  void SetRange(int row, int low, int high);
  // The file types a File row's browse button offers, as "Name|pattern|Name|pattern|".
  void SetFilter(int row, const std::string& filter);

  // Open a group; onExpanding decides first (false keeps the group closed).
  void Expand(int group, bool open);
  bool Expanded(int group) const { return Valid(group) && rows_[group].open; }
  // A row left out of the tree altogether (with its rows), or back in.
  void SetRowHidden(int row, bool hidden);
  // Scrolls the row into view, shows its help and focuses it.
  void Select(int row);
  std::function<bool(int group)> onExpanding;
  // A text item (edit) lost the focus.
  std::function<void(int row)> onEditDone;

  bool GetCheck(int row) const;
  void SetCheck(int row, bool on);
  int GetChoice(int row) const;
  void SetChoice(int row, int index);
  std::string GetText(int row) const;
  void SetText(int row, const std::string& text);
  WORD GetHotKey(int row) const;  // hotkey-control encoding
  void SetHotKey(int row, WORD value);
  // An Icon row: the file name is its text, the index this number.
  int GetIconIndex(int row) const;
  void SetIconIndex(int row, int index);
  HWND ValueWindow(int row) const { return Valid(row) ? rows_[row].value : nullptr; }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Row {
    OptionKind kind = OptionKind::Group;
    int parent = -1;
    int depth = 0;
    HWND label = nullptr;
    HWND value = nullptr;
    HWND spin = nullptr;
    HWND index = nullptr;   // Icon: the icon's index in the file
    HWND browse = nullptr;  // File, Icon: "..."
    std::string filter;
    std::string help;
    bool open = false;
    bool hidden = false;
  };

  Row NewRow(OptionKind kind, int parent, const std::string& help) const;
  bool Valid(int row) const { return row >= 0 && row < int(rows_.size()); }
  bool Shown(int row) const;
  HWND Child(const char* cls, const char* text, DWORD style, int id, DWORD exStyle = 0);
  void Layout();
  void Scroll(int pos);
  void ScrollTo(int row);
  void Browse(int row);
  bool BrowseFile(int row, const std::string& filter);
  bool BrowseIcon(int row);
  int RowOf(HWND child) const;
  void ShowHelp(int row);
  void OnCommand(WORD id, WORD code);

  std::vector<Row> rows_;
  HFONT font_ = nullptr;
  HWND info_ = nullptr;
  int divider_ = 300;
  int scroll_ = 0;
  int contentHeight_ = 0;
};
