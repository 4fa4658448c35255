// CPLProgress: the switch-progress dialog (resource 299), created once with the main window and
// reused for every switch: step and window rows with state icons and colours, the progress bar,
// and the check box "Only show this dialog when an error occurs" tied to EnableSwitchProgBar.
// UI thread; calls before the window exists do nothing; faults in its handlers are caught by the
// dialog framework.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "DeskModel.h"
#include "Settings.h"
#include "Switcher.h"
#include "framework/Window.h"

class CPLProgress : public CDialog, public IProgress {
 public:
  CPLProgress(Settings& settings, const CDeskModel& model) : settings_(settings), model_(model) {}

  bool Create(HWND owner);

  // Prepares the rows for a switch and shows the dialog when EnableSwitchProgBar is set;
  // screenSettings adds the rows of the screen modes.
  void BeginSwitch(int source, int target, bool screenSettings);
  // False when there is no such row. A failure asks for the dialog to be shown.
  bool SetRowState(int id, RowState state);
  // A row under `parent` (a group when parent is 0), pending; icon may be null.
  void AddRow(int parent, const std::string& label, HICON icon, int id);
  void SetRowLabel(int id, const std::string& label);
  void SetInformationText(const char* text);
  void SetStatusText(const char* text);
  void SetProgress(int range, int position);
  void StepProgress(int count);
  // Starts the timer that settles the dialog once the switch is over.
  void EndSwitch();

  // The small icon of another process's window, without waiting on a hung one; may be null.
  static HICON SmallIconOf(HWND w);

  // IProgress, as the switcher calls it.
  void Open(int from, int to, bool screenSettings) override { BeginSwitch(from, to, screenSettings); }
  void SetRow(int row, RowState state) override { SetRowState(row, state); }
  void SetLabel(int row, const std::string& label) override { SetRowLabel(row, label); }
  void AddWindowRow(int row, HWND w, const std::string& label) override;
  void SetRange(int count) override { SetProgress(count, 0); }
  void Step() override { StepProgress(1); }
  void StartCloseTimer() override { EndSwitch(); }
  HWND Window() const override { return hwnd(); }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Row {
    int id;
    int parent;
    int depth;  // 0 for groups
    std::string label;
    int image;  // image-list index of the row's own icon, or I_IMAGENONE
    RowState state;
    bool expanded;
    HWND window;  // a window row whose icon is fetched when the dialog shows, else null
  };

  void FetchWindowIcons();  // icons of the window rows added while hidden
  bool Deferred();          // true (and the list marked stale) while the dialog is hidden
  int Find(int id) const;  // index into rows_, or -1
  bool HasChildren(int index) const;
  bool IsShown(int index) const;     // every ancestor expanded
  int ListIndex(int index) const;    // position among the shown rows
  int LastDescendant(int index) const;
  void InsertItem(int index, int pos);
  void UpdateItem(int index);  // when shown
  void WriteItem(int index, int pos);
  void SetExpanded(int index, bool expanded);
  void Rebuild();
  void Reveal();          // shows the dialog without taking the activation
  void Repaint(bool now);
  void StoreChoice();     // EnableSwitchProgBar = not the check box
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* cd) const;

  Settings& settings_;
  const CDeskModel& model_;
  HWND list_ = nullptr;
  HIMAGELIST images_ = nullptr;  // owned by the list view
  std::vector<Row> rows_;
  bool listStale_ = false;  // the list view lags behind rows_ (updates deferred while hidden)
  bool showRequested_ = false;
  DWORD lastPaint_ = 0;
};
