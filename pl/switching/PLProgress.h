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
  CPLProgress(Settings& settings, const CDeskModel& model);
  ~CPLProgress() override;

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
    HWND window;       // the window of a window row, else null
    UINT iconAsked;    // the last WM_GETICON kind asked of it, 0 before the first
  };

  int Find(int id) const;  // index into rows_, or -1
  bool HasChildren(int index) const;
  int LastDescendant(int index) const;
  void SetExpanded(int index, bool expanded);
  // The list view holds no rows of its own (owner data): it asks for the shown ones as it paints
  // them. Changes mark it stale and are brought to the screen in one go, at most every few tens
  // of milliseconds while a switch keeps the thread busy, so that its cost does not grow with
  // the number of rows.
  void Changed();
  void Flush();
  void Reveal();          // shows the dialog without taking the activation
  void StoreChoice();     // EnableSwitchProgBar = not the check box
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* cd) const;
  void OnGetDispInfo(NMLVDISPINFOA* info);
  // Window icons are asked without waiting (the answer arrives once the thread pumps again), and
  // only for rows that are painted.
  void AskIcon(Row& row);
  static void CALLBACK OnIconReply(HWND w, UINT msg, ULONG_PTR self, LRESULT icon);
  void SetWindowIcon(HWND w, HICON icon);

  Settings& settings_;
  const CDeskModel& model_;
  HWND list_ = nullptr;
  HIMAGELIST images_ = nullptr;  // owned by the list view
  std::vector<Row> rows_;
  std::vector<int> shownIds_;  // the rows the list shows, in order
  bool listStale_ = false;     // the list view lags behind rows_
  bool flushArmed_ = false;    // the flush timer runs
  int revealId_ = 0;         // the row last set in progress, scrolled into view at the next flush
  bool showRequested_ = false;
  DWORD lastPaint_ = 0;
};
