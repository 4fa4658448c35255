// CPLDeskTreeCtrl: the desktop tree of the Arrange window, drawn in a report-style list view. Its
// roots are the desktops (the current one marked with an overlay), "Global" and "Other windows";
// under each are its top-level windows, owned windows under their owner when it is on the same
// desktop. While desktop icons are kept per desktop, each desktop and Global also has a "Desktop
// Icons" folder: the first opening of any of them lists the shell's desktop folder once (with the
// items' own images when extraction is on) and fills all of them, each icon under the desktops
// whose set shows it (a global icon under Global only). Refresh lists them again. Rows with children open and close with a click on their glyph (or Enter); a double
// click switches to the desktop or window.
//
// Two CPLTreeUpdater threads keep it in step: one reads the titles of the listed windows every
// 200 ms and asks each of their threads whether it answers (a window that does not is labelled
// " - Not Responding" and loses its icon until it answers again), the other every second finds the windows that died or were hidden and the visible ones
// that are new. They only read facts about windows and queue them; the tree applies them on the
// UI thread when the window receives kSnapshotMessage. A snapshot taken before the UI thread
// changed the rows (generation) is dropped. UI thread only, except the snapshot queue.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <memory>
#include <string>
#include <vector>
#include "ArrangeServices.h"
#include "TreeUpdater.h"
#include "framework/Handles.h"
#include "framework/Worker.h"

// Kinds of rows (bit set).
enum : int { kKindFolder = 1, kKindItem = 2, kKindWindows = 4, kKindIcons = 8 };
constexpr int kKindDesktopFolder = kKindFolder | kKindWindows;
constexpr int kKindWindow = kKindItem | kKindWindows;
constexpr int kKindIconFolder = kKindFolder | kKindIcons;
constexpr int kKindIcon = kKindItem | kKindIcons;
constexpr int kOtherDesktop = 10;  // the "Other windows" folder and its windows
// The two folders under "Other windows" (kOtherDesktop): "Unresponsive windows", which never holds
// a row and takes no drop, and "Hidden/System windows", filled when first opened with the windows
// of other programs that are on no desktop and not shown (hidden, or left alone by the desktops).
constexpr int kUnresponsiveKey = 12, kHiddenSystemKey = 13;
constexpr int kHiddenSystemDesktop = 13;  // the rows under "Hidden/System windows"

class CPLDeskTreeCtrl {
 public:
  static constexpr UINT kSnapshotMessage = WM_APP + 0x120;
  static constexpr int kColumns = 6;

  struct Row {
    int key = 0;
    int parent = 0;   // key of the parent row; 0 for a root
    int desktop = 0;  // 0-8, 9 Global, 10 Other
    HWND window = nullptr;
    int kind = 0;
    std::string name;
    bool expanded = false;
    bool lazy = false;  // a folder whose rows are added when it is first opened
    bool hung = false;  // the window did not answer the last probe: marked, and shown without its icon
    std::string details[5];  // window rows: command line, process, thread, window id, class
    int image = -1;          // icon rows: the item's extracted image; -1 the generic one
  };

  explicit CPLDeskTreeCtrl(ArrangeServices& services);
  ~CPLDeskTreeCtrl();

  // Binds the list control (its parent receives kSnapshotMessage), builds columns and rows and
  // creates the updaters; StartUpdaters lets them run.
  void Initialise(HWND list);
  void StartUpdaters();
  void Shutdown();
  HWND Control() const { return list_; }
  // The key of the row the list shows at index, or 0.
  int KeyAt(int index) const { return index >= 0 && size_t(index) < shown_.size() ? shown_[size_t(index)] : 0; }

  void Populate();      // rebuilds every row from the model (the desktop folder's list is kept)
  void Refresh();       // as Populate, and the desktop folder is listed again on the next opening
  // Whether the images of desktop icons are extracted from their items when they are listed.
  void SetExtractImages(bool on) { extractImages_ = on; }
  void ExpandAll();
  void OnSnapshots();   // applies what the updaters queued
  bool OnNotify(NMHDR* header, LRESULT* result);

  // The selected rows (copies), the aggregate kind of rows (OR of their kinds).
  std::vector<Row> GetSelection() const;
  static int GetItemsInfo(const std::vector<Row>& rows);

  // Commands on rows; each returns false when refused or failed (and says so to the user).
  bool MoveWindow(const Row& row, int d);
  bool CopyWindow(const Row& row, int d);
  bool CloseWindow(const Row& row);
  bool CloseWindowEverywhere(const Row& row);
  bool SwitchToDesktop(int d);
  bool SwitchToWindow(const Row& row);  // an icon row: its desktop
  // Icon rows: moved or copied to slot d (a desktop, or 9 Global for a move), taken off their
  // desktop when another desktop also shows them, or given their place on every desktop.
  bool MoveIcon(const Row& row, int d);
  bool CopyIcon(const Row& row, int d);
  bool RemoveIcon(const Row& row);
  bool PositionGlobally(const Row& row);
  bool CanTakeIcon(const Row& row, int d, bool move) const;
  bool CanRemoveIcon(const Row& row) const;
  bool CanDrag(const Row& row) const;
  // Fills the move and copy pop-ups of a "&Window/Icon" menu and greys what the rows do not allow.
  void UpdateWindowMenu(HMENU popup, const std::vector<Row>& rows) const;
  bool IsOnlyCopy(const Row& row) const;  // removing it closes the window
  // The tree's own clipboard of windows and icons: cut (a paste moves them and empties it) or copied
  // (a paste copies them and keeps them). Paste onto desktop d is allowed when none of them lives on
  // d or was taken from d.
  bool CutOrCopy(const std::vector<Row>& rows, bool cut);
  bool CanPaste(int d) const;
  bool Paste(int d);
  // Names are edited in place: desktops 1-9 and their windows.
  static bool CanEdit(const Row& row);
  bool EditFocused();  // starts editing the focused row's name

  // Window and icon rows (CanDrag) dragged with the mouse (from LVN_BEGINDRAG, the parent holding the capture) onto
  // a desktop's row, a window row of it, or Global: moved there, copied with Ctrl held at the drop.
  // Esc, a lost capture or a drop elsewhere cancels. The updaters rest while a drag lasts.
  bool Dragging() const { return !dragged_.empty(); }
  bool OnDragMessage(UINT msg, WPARAM wp, LPARAM lp);  // the parent's mouse and capture messages
  void CancelDrag();

  // Pauses and resumes both updaters (nesting), for the UI thread's changes of the rows.
  class PauseScope {
   public:
    explicit PauseScope(CPLDeskTreeCtrl& tree);
    ~PauseScope();
    PauseScope(const PauseScope&) = delete;
    PauseScope& operator=(const PauseScope&) = delete;

   private:
    CPLDeskTreeCtrl& tree_;
    bool paused_[2];
  };

 private:
  struct Title {
    HWND window;
    std::string text;  // empty: the window has none, the row keeps its name
    bool hung;
  };
  struct Snapshot {
    unsigned type;
    LONG generation;
    std::vector<Title> titles;                         // type 0: live listed windows
    std::vector<HWND> dead, hidden;                    // type 1: listed windows gone / not visible
    std::vector<HWND> visible;                         // type 1: visible top-level windows
  };

  void Update(unsigned type);  // updater threads
  void Changed();              // rows changed: new generation, new watch list, redraw
  void Render();
  int AddRow(int parent, int desktop, HWND window, int kind, const std::string& name, int key = 0);
  void AddWindow(int d, HWND w, const std::vector<HWND>& sameDesktop, int depth = 0);
  void AddDesktopWindows(int d);
  struct Clip {
    HWND window;       // a window, or null for an icon
    std::string icon;  // the icon's name
    int desktop;       // where it was taken from
    bool Is(const Row& r) const { return r.desktop == desktop && (window ? r.window == window : r.kind == kKindIcon && r.name == icon); }
  };
  struct DesktopItem {
    std::string name;
    int image;  // in images_, or -1
  };
  static int IconFolderKey(int d) { return d < PL_MAX_DESKTOPS ? 20 + d : 29; }
  static bool SameRow(const Row& a, const Row& b);
  bool IconsPerDesktop() const { return services_.settings.global.enableDesktopIcons; }
  DWORD ListDesktopIcons();  // once per listing; the milliseconds it took
  int ItemImage(IShellFolder* desktop, LPCITEMIDLIST item, const std::string& name);
  void AddIconRows();
  void WarnIfSlow(DWORD ms);
  void Select(const Row& row);  // that row alone, its folders opened
  bool TakeIcon(const Row& row, int d, bool move);
  bool IsHiddenOrSystem(HWND w) const;
  bool CloseForGood(const Row& row);  // WM_CLOSE, or the process ended when the user agrees
  bool OpenHiddenSystem();  // fills "Hidden/System windows" the first time; false when it had been
  std::vector<HWND> DesktopWindows(int d) const;
  void DeleteRow(int key);  // with its children
  void DeleteWindowRows(HWND w, int d = -1);  // -1: on every desktop
  Row* Find(int key);
  const Row* Find(int key) const;
  const Row* FindWindow(HWND w, int d) const;
  const Row* FindProcessRow(const std::string& pid) const;  // the first window row of that process id
  bool HasChildren(int key) const;
  static int DesktopKey(int d) {
    return d < PL_MAX_DESKTOPS ? d + 1 : d == PL_GLOBAL_DESKTOP ? 10 : d == kHiddenSystemDesktop ? kHiddenSystemKey : 11;
  }
  int RowImage(const Row& row);
  void DisplayInfo(LVITEMA& item);
  static std::string Label(const Row& row);
  void ToggleAt(int index);
  void ApplyWindows(const Snapshot& s);
  void ApplyTitles(const Snapshot& s);
  bool EndEdit(const NMLVDISPINFOA& info);
  void BeginDrag(int index);
  int DropTarget(LPARAM parentPoint, bool copy) const;  // the desktop, or -1
  std::vector<Row> EndDrag();
  std::string DesktopName(int d) const;
  HFONT BoldFont();

  ArrangeServices& services_;
  HWND list_ = nullptr;
  HWND notify_ = nullptr;
  UniqueImageList images_;
  UniqueImageList glyphs_;  // open and closed rows
  UniqueGdi bold_;           // the current desktop's row
  std::vector<Row> rows_;
  // The list holds no items of its own (it asks for each one it draws or is asked about), so that
  // a thousand rows are shown as fast as ten: the keys of its items in order, and their depths.
  std::vector<int> shown_;
  std::vector<int> shownDepth_;
  int nextKey_ = 100;
  int current_ = 0;
  bool verified_[PL_MAX_DESKTOPS] = {};
  std::vector<std::pair<HWND, int>> iconImages_;  // window -> image index
  std::vector<Clip> clipboard_;
  std::vector<DesktopItem> desktopItems_;         // the desktop folder, in its order
  bool iconsListed_ = false;
  bool extractImages_ = true;
  std::vector<UniqueIcon> extracted_;               // destroyed at shutdown
  std::vector<std::pair<std::string, int>> itemImages_;  // icon name -> image, kept across listings
  // Processes that did not tell the command line of a hidden or system window: many such windows
  // belong to threads that never look at their messages, and each question would hold the UI
  // thread for the whole wait. They are not asked again while the window is open.
  std::vector<DWORD> silentProcesses_;
  DWORD hiddenQueriesUntil_ = 0;  // while filling "Hidden/System windows": questions end at this tick
  bool clipboardCut_ = false;

  std::unique_ptr<CPLTreeUpdater> updaters_[2];
  volatile LONG generation_ = 0;
  CLock lock_;                     // guards watched_ and queue_
  std::vector<HWND> watched_;      // the windows of the rows, for the updaters
  std::vector<HWND> probed_;       // those of them on a desktop or Global: followed closely
  std::vector<Snapshot> queue_;
  bool posted_ = false;            // a kSnapshotMessage is on its way
  int pauseDepth_ = 0;             // an operation of the UI thread is changing the rows
  bool rendering_ = false;         // selection changes while the list is refilled are not news
  std::vector<Row> dragged_;       // the window rows being dragged
  std::unique_ptr<PauseScope> dragPause_;
};
