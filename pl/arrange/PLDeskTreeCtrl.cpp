#include "PLDeskTreeCtrl.h"
#include <windowsx.h>
#include <shellapi.h>
#include <algorithm>
#include "DesktopFolder.h"
#include "SehGuard.h"
#include "TcxMsgBox.h"
#include "framework/Window.h"
#include "plDebug.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

constexpr int kGlobalImage = 9, kOtherImage = 10, kWindowImage = 11, kUnresponsiveImage = 12, kHiddenSystemImage = 13,
              kIconFolderImage = 14, kDesktopItemImage = 15;
constexpr DWORD kSlowListingMs = 1000;  // listing the desktop icons with their images took long
// State images (one-based): the glyph of a closed and of an open row; rows without children get none.
constexpr UINT kClosedGlyph = 1, kOpenGlyph = 2;
constexpr int kCurrentOverlay = 1;
constexpr DWORD kProbeMs = 1000;   // a window that does not answer WM_NULL within this is not responding
constexpr DWORD kHiddenQueryBudgetMs = 1500;  // command-line questions while listing hidden windows
constexpr size_t kMaxQueued = 64;  // snapshots waiting for a busy UI thread; the oldest go first

constexpr ListColumn kColumnLayout[CPLDeskTreeCtrl::kColumns] = {
    {"Window", LVCFMT_LEFT, 175},     {"Command Line", LVCFMT_LEFT, 250}, {"Process ID", LVCFMT_RIGHT, 65},
    {"Thread ID", LVCFMT_RIGHT, 65}, {"Window ID", LVCFMT_RIGHT, 65},    {"Class", LVCFMT_LEFT, 100}};

HICON LoadSmall(UINT id) {
  return HICON(LoadImageA(CWindow::ModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
}

// Removes trailing white space and one pair of enclosing double quotes.
std::string TidyCommandLine(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

BOOL CALLBACK CollectVisible(HWND w, LPARAM lp) {
  if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

}  // namespace

CPLDeskTreeCtrl::CPLDeskTreeCtrl(ArrangeServices& services) : services_(services) {}

CPLDeskTreeCtrl::~CPLDeskTreeCtrl() { Shutdown(); }

CPLDeskTreeCtrl::PauseScope::PauseScope(CPLDeskTreeCtrl& tree) : tree_(tree) {
  ++tree_.pauseDepth_;
  for (int i = 0; i < 2; ++i) paused_[i] = tree_.updaters_[i] && tree_.updaters_[i]->Pause();
}

CPLDeskTreeCtrl::PauseScope::~PauseScope() {
  for (int i = 0; i < 2; ++i)
    if (paused_[i]) tree_.updaters_[i]->ResumeThread();
  --tree_.pauseDepth_;
}

void CPLDeskTreeCtrl::Initialise(HWND list) {
  pldLog(4, "Entered CPLDeskTreeCtrl::Initialise");
  list_ = list;
  notify_ = GetParent(list);
  const CDeskModel& model = services_.model;
  current_ = model.Current();
  // The current desktop is open already, unless leaving it needs its password.
  const DesktopSettings& here = services_.settings.desktops[current_];
  verified_[current_] = !(here.passwordOnLeave && !here.password.empty());

  ListView_SetExtendedListViewStyle(list_, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  ListView_SetCallbackMask(list_, LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK | LVIS_CUT);
  images_.reset(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 16, 16));
  const UINT fixed[] = {IDI_DESKTOP_FIRST,     IDI_DESKTOP_FIRST + 1, IDI_DESKTOP_FIRST + 2, IDI_DESKTOP_FIRST + 3,
                        IDI_DESKTOP_FIRST + 4, IDI_DESKTOP_FIRST + 5, IDI_DESKTOP_FIRST + 6, IDI_DESKTOP_FIRST + 7,
                        IDI_DESKTOP_FIRST + 8, IDR_MAINFRAME,         IDI_APPLICATION_GENERIC};
  for (UINT id : fixed) {
    UniqueIcon icon(LoadSmall(id));
    ImageList_AddIcon(images_.get(), icon.get());
  }
  ImageList_AddIcon(images_.get(), LoadIconA(nullptr, IDI_APPLICATION));
  for (UINT id : {IDI_UNRESPONSIVE_FOLDER, IDI_HIDDEN_SYSTEM_FOLDER, IDI_ICON_FOLDER, IDI_DESKTOP_ITEM}) {
    UniqueIcon icon(LoadSmall(id));
    ImageList_AddIcon(images_.get(), icon.get());
  }
  UniqueIcon current(LoadSmall(IDI_CURRENT));
  ImageList_SetOverlayImage(images_.get(), ImageList_AddIcon(images_.get(), current.get()), kCurrentOverlay);
  ListView_SetImageList(list_, images_.get(), LVSIL_SMALL);
  glyphs_.reset(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0));
  for (UINT id : {IDI_ROW_EXPAND, IDI_ROW_COLLAPSE}) {
    UniqueIcon icon(LoadSmall(id));
    ImageList_AddIcon(glyphs_.get(), icon.get());
  }
  ListView_SetImageList(list_, glyphs_.get(), LVSIL_STATE);

  AddListColumns(list_, kColumnLayout, kColumns);

  for (unsigned type = 0; type < 2; ++type) {
    updaters_[type] = std::make_unique<CPLTreeUpdater>(type, type == 0 ? 200 : 1000, [this](unsigned t) { Update(t); });
    if (!updaters_[type]->Create()) pldLog(1, "CPLDeskTreeCtrl::Initialise: Failed to create updater type %u", type);
  }
  Populate();
  pldLog(4, "Leaving CPLDeskTreeCtrl::Initialise");
}

void CPLDeskTreeCtrl::StartUpdaters() {
  for (auto& u : updaters_)
    if (u) u->Start();
}

void CPLDeskTreeCtrl::Shutdown() {
  if (!list_) return;
  pldLog(4, "Entered CPLDeskTreeCtrl::Shutdown");
  CancelDrag();
  for (auto& u : updaters_)
    if (u) u->Stop();
  {
    CLockGuard guard(lock_);
    queue_.clear();
    watched_.clear();
    probed_.clear();
  }
  rendering_ = true;
  ListView_DeleteAllItems(list_);
  rows_.clear();
  shown_.clear();
  desktopItems_.clear();
  iconsListed_ = false;
  extracted_.clear();
  list_ = nullptr;
  pldLog(4, "Leaving CPLDeskTreeCtrl::Shutdown");
}

// ---- Rows ---------------------------------------------------------------------------------------

std::string CPLDeskTreeCtrl::DesktopName(int d) const {
  if (d == PL_GLOBAL_DESKTOP) return "Global";
  if (d == kOtherDesktop) return "Other windows";
  return services_.settings.desktops[d].title;
}

int CPLDeskTreeCtrl::AddRow(int parent, int desktop, HWND window, int kind, const std::string& name, int key) {
  Row row;
  row.key = key ? key : window ? nextKey_++ : DesktopKey(desktop);
  row.parent = parent;
  row.desktop = desktop;
  row.window = window;
  row.kind = kind;
  row.name = name;
  if (window) {
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(window, &pid);
    const bool hidden = desktop == kHiddenSystemDesktop;
    std::string cmd;
    bool known = false;
    char text[1024];
    wsprintfA(text, "%u", unsigned(pid));
    row.details[1] = text;
    const Row* same = hidden ? FindProcessRow(row.details[1]) : nullptr;  // one process, one command line
    if (same) {
      row.details[0] = same->details[0];
    } else {
      if (!hidden) {
        known = services_.commandLine(window, cmd);
      } else if (std::find(silentProcesses_.begin(), silentProcesses_.end(), pid) == silentProcesses_.end() &&
                 LONG(GetTickCount() - hiddenQueriesUntil_) < 0) {
        known = services_.commandLine(window, cmd);
        if (!known) silentProcesses_.push_back(pid);
      }
      row.details[0] = known && !cmd.empty() ? TidyCommandLine(cmd) : "Unknown";
    }
    wsprintfA(text, "%u", unsigned(tid));
    row.details[2] = text;
    wsprintfA(text, "%08X", unsigned(UINT_PTR(window)));
    row.details[3] = text;
    text[0] = 0;
    GetClassNameA(window, text, sizeof text);
    row.details[4] = text;
  }
  rows_.push_back(row);
  return row.key;
}

const CPLDeskTreeCtrl::Row* CPLDeskTreeCtrl::FindProcessRow(const std::string& pid) const {
  for (const Row& r : rows_)
    if (r.window && r.details[1] == pid) return &r;
  return nullptr;
}

CPLDeskTreeCtrl::Row* CPLDeskTreeCtrl::Find(int key) {
  for (Row& r : rows_)
    if (r.key == key) return &r;
  return nullptr;
}

const CPLDeskTreeCtrl::Row* CPLDeskTreeCtrl::Find(int key) const {
  for (const Row& r : rows_)
    if (r.key == key) return &r;
  return nullptr;
}

const CPLDeskTreeCtrl::Row* CPLDeskTreeCtrl::FindWindow(HWND w, int d) const {
  for (const Row& r : rows_)
    if (r.window == w && r.desktop == d) return &r;
  return nullptr;
}

bool CPLDeskTreeCtrl::HasChildren(int key) const {
  for (const Row& r : rows_)
    if (r.parent == key) return true;
  return false;
}

void CPLDeskTreeCtrl::DeleteRow(int key) {
  std::vector<int> doomed{key};
  for (size_t i = 0; i < doomed.size(); ++i)
    for (const Row& r : rows_)
      if (r.parent == doomed[i]) doomed.push_back(r.key);
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                             [&](const Row& r) { return std::find(doomed.begin(), doomed.end(), r.key) != doomed.end(); }),
              rows_.end());
}

// The rows of a window go; the rows of windows it owns move up to its parent.
void CPLDeskTreeCtrl::DeleteWindowRows(HWND w, int d) {
  std::vector<Row> doomed;
  for (const Row& r : rows_)
    if (r.window == w && (d < 0 || r.desktop == d)) doomed.push_back(r);
  for (const Row& gone : doomed) {
    for (Row& r : rows_)
      if (r.parent == gone.key) r.parent = gone.parent;
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.key == gone.key; }), rows_.end());
  }
}

// The windows of desktop d as the model knows them now, top of the z-order first. A window counts
// on the current desktop while it is visible and its map does not place it elsewhere only.
std::vector<HWND> CPLDeskTreeCtrl::DesktopWindows(int d) const {
  const CDeskModel& model = services_.model;
  std::vector<HWND> list;
  if (d == current_) {
    std::vector<HWND> all;
    model.EnumerateDesktopWindows(all, true, true);
    for (HWND w : all) {
      DWORD map = model.GetDesktopMap(w);
      if ((map == 0 || (map & (1u << d))) && !services_.isPersistentGlobal(w)) list.push_back(w);
    }
  } else if (d == PL_GLOBAL_DESKTOP) {
    for (HWND w : model.Slot(d).windows)
      if (IsWindow(w)) list.push_back(w);
    std::vector<HWND> all;
    model.EnumerateDesktopWindows(all, false, true);
    for (HWND w : all)
      if (model.IsManagedWindow(w, true) && std::find(list.begin(), list.end(), w) == list.end() &&
          ((model.GetDesktopMap(w) & (1u << PL_GLOBAL_DESKTOP)) || services_.isPersistentGlobal(w)))
        list.push_back(w);
  } else {
    for (HWND w : model.Slot(d).windows)
      if (IsWindow(w) && std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
  }
  std::reverse(list.begin(), list.end());
  return list;
}

// Owned windows go under their owner when it is on the same desktop (the owner is added first).
void CPLDeskTreeCtrl::AddWindow(int d, HWND w, const std::vector<HWND>& sameDesktop, int depth) {
  if (!IsWindow(w)) {
    pldLog(4, "Leaving CPLDeskTreeCtrl::AddWindow (FAIL (Invalid window %X))", unsigned(UINT_PTR(w)));
    return;
  }
  if (FindWindow(w, d)) return;
  int parent = DesktopKey(d);
  HWND owner = GetWindow(w, GW_OWNER);
  if (owner && depth < 32 && std::find(sameDesktop.begin(), sameDesktop.end(), owner) != sameDesktop.end()) {
    AddWindow(d, owner, sameDesktop, depth + 1);
    if (const Row* o = FindWindow(owner, d)) parent = o->key;
  }
  char title[1024] = "";
  GetWindowTextA(w, title, sizeof title);
  AddRow(parent, d, w, kKindWindow, title);
}

void CPLDeskTreeCtrl::AddDesktopWindows(int d) {
  std::vector<HWND> windows = DesktopWindows(d);
  pldLog(3, "CPLDeskTreeCtrl::AddDesktopWindows: %d windows on desktop %u", int(windows.size()), unsigned(d));
  for (HWND w : windows) AddWindow(d, w, windows);
}

// Another program's window that no desktop holds and that is not shown as one of a desktop's
// windows: hidden, or of a kind the desktops leave alone (tool tips, shell windows, ...).
bool CPLDeskTreeCtrl::IsHiddenOrSystem(HWND w) const {
  const CDeskModel& model = services_.model;
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(w, &pid) || pid == GetCurrentProcessId() || model.GetDesktopMap(w)) return false;
  for (int s = 0; s < PL_DESKTOP_SLOTS; ++s) {
    const auto& listed = model.Slot(s).windows;
    if (std::find(listed.begin(), listed.end(), w) != listed.end()) return false;
  }
  return !IsWindowVisible(w) || !model.IsManagedWindow(w, true);
}

bool CPLDeskTreeCtrl::OpenHiddenSystem() {
  Row* folder = Find(kHiddenSystemKey);
  if (!folder) return false;
  if (!folder->lazy) {
    pldLog(4, "CPLDeskTreeCtrl::OnHiddenSystemOpening: Already opened, not populating");
    return false;
  }
  PauseScope pause(*this);
  const HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const DWORD started = GetTickCount();
  // Many of these windows belong to threads that never read their messages; each unanswered
  // command-line question holds this thread for its whole wait, so they share one budget.
  hiddenQueriesUntil_ = started + kHiddenQueryBudgetMs;
  std::vector<HWND> all;
  services_.model.EnumerateDesktopWindows(all, false, true);
  pldLog(3, "CPLDeskTreeCtrl::OnHiddenSystemOpening: Enumerated %d windows", int(all.size()));
  std::vector<HWND> found;
  for (size_t i = 0; i < all.size(); ++i) {
    pldLog(3, "CPLDeskTreeCtrl::OnHiddenSystemOpening: Window %d=0x%08x", int(i), unsigned(UINT_PTR(all[i])));
    if (IsHiddenOrSystem(all[i])) found.push_back(all[i]);
  }
  for (HWND w : found) AddWindow(kHiddenSystemDesktop, w, found);
  pldLog(3, "CPLDeskTreeCtrl::OnHiddenSystemOpening: %d hidden or system windows listed in %u ms", int(found.size()),
         unsigned(GetTickCount() - started));
  if ((folder = Find(kHiddenSystemKey)) != nullptr) folder->lazy = false;
  Changed();
  SetCursor(before);
  return true;
}

bool CPLDeskTreeCtrl::SameRow(const Row& a, const Row& b) {
  if (a.window || b.window) return a.window == b.window && a.desktop == b.desktop;
  return a.kind == b.kind && a.desktop == b.desktop && a.name == b.name;
}

void CPLDeskTreeCtrl::Populate() {
  pldLog(4, "Entered CPLDeskTreeCtrl::Populate");
  PauseScope pause(*this);
  // What was open and selected stays so across the rebuild.
  std::vector<int> expanded;
  for (const Row& r : rows_)
    if (!r.window && r.expanded) expanded.push_back(r.key);
  const std::vector<Row> selected = GetSelection();
  // A window known not to respond stays marked until the next probe says otherwise.
  std::vector<HWND> hung;
  for (const Row& r : rows_)
    if (r.hung) hung.push_back(r.window);
  const bool first = rows_.empty();
  // The rebuild drops the rows of an opened "Hidden/System windows": they are found again.
  const Row* hiddenBefore = Find(kHiddenSystemKey);
  const bool refillHidden = hiddenBefore && !hiddenBefore->lazy;

  rows_.clear();
  current_ = services_.model.Current();
  const int count = services_.model.Count();
  const bool icons = IconsPerDesktop();
  const auto addIconFolder = [&](int d) {
    if (!icons) return;
    AddRow(DesktopKey(d), d, nullptr, kKindIconFolder, "Desktop Icons", IconFolderKey(d));
    // An expand button only while it has icons to list.
    Find(IconFolderKey(d))->lazy = !iconsListed_ && services_.numberOfIcons(d) != 0;
  };
  for (int d = 0; d < count; ++d) {
    AddRow(0, d, nullptr, kKindDesktopFolder, DesktopName(d));
    addIconFolder(d);
    AddDesktopWindows(d);
  }
  AddRow(0, PL_GLOBAL_DESKTOP, nullptr, kKindDesktopFolder, DesktopName(PL_GLOBAL_DESKTOP));
  addIconFolder(PL_GLOBAL_DESKTOP);
  AddDesktopWindows(PL_GLOBAL_DESKTOP);
  AddRow(0, kOtherDesktop, nullptr, kKindDesktopFolder, DesktopName(kOtherDesktop));
  const int otherKey = DesktopKey(kOtherDesktop);
  AddRow(otherKey, kOtherDesktop, nullptr, kKindDesktopFolder, "Unresponsive windows", kUnresponsiveKey);
  AddRow(otherKey, kOtherDesktop, nullptr, kKindDesktopFolder, "Hidden/System windows", kHiddenSystemKey);
  Find(kHiddenSystemKey)->lazy = true;
  AddDesktopWindows(kOtherDesktop);
  if (refillHidden) OpenHiddenSystem();
  if (icons && iconsListed_) AddIconRows();
  const auto wasOpen = [&](int key) { return std::find(expanded.begin(), expanded.end(), key) != expanded.end(); };
  for (Row& r : rows_) {
    if (r.window) {
      r.hung = std::find(hung.begin(), hung.end(), r.window) != hung.end();
      continue;
    }
    if (r.kind == kKindIcon) continue;
    if (r.kind == kKindIconFolder) {  // opened by the user only
      r.expanded = !r.lazy && wasOpen(r.key);
      continue;
    }
    if (first) r.expanded = r.desktop == current_ || r.desktop == PL_GLOBAL_DESKTOP;
    else r.expanded = wasOpen(r.key);
    if (r.desktop == current_) r.expanded = true;
    if (r.desktop < PL_MAX_DESKTOPS && r.desktop != current_ && !verified_[r.desktop]) r.expanded = false;
  }
  Changed();
  Render();
  // The selection comes back by window, or by kind, desktop and name; a first build selects the
  // first row.
  rendering_ = true;
  bool any = false;
  for (size_t i = 0; i < shown_.size(); ++i) {
    const Row* r = Find(shown_[i]);
    bool pick = r && std::find_if(selected.begin(), selected.end(), [&](const Row& s) { return SameRow(s, *r); }) != selected.end();
    if (first && i == 0) pick = true;
    if (pick) {
      ListView_SetItemState(list_, int(i), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      any = true;
    }
  }
  rendering_ = false;
  if (any || !selected.empty()) SendMessageA(notify_, WM_COMMAND, MAKEWPARAM(1025, 0), LPARAM(list_));
  pldLog(4, "Leaving CPLDeskTreeCtrl::Populate");
}

void CPLDeskTreeCtrl::Refresh() {
  pldLog(4, "Entered CPLDeskTreeCtrl::OnRefresh");
  desktopItems_.clear();
  iconsListed_ = false;
  Populate();
}

// ---- Desktop icons ------------------------------------------------------------------------------

namespace {

// The item's image as the shell draws it: the small one of its icon location, else the large one.
HICON ExtractItemIcon(IShellFolder* desktop, LPCITEMIDLIST item) {
  pldLog(3, "CPLDeskTreeCtrl::ExtractIcon: Getting IExtractIcon");
  IExtractIconA* extract = nullptr;
  if (FAILED(desktop->GetUIObjectOf(nullptr, 1, &item, IID_IExtractIconA, nullptr, reinterpret_cast<void**>(&extract))) ||
      !extract) {
    pldLog(1, "CPLDeskTreeCtrl::ExtractIcon: Failed to obtain IExtractIcon of item");
    return nullptr;
  }
  pldLog(3, "CPLDeskTreeCtrl::ExtractIcon: Done Getting IExtractIcon");
  char location[1024] = {};
  int index = 0;
  UINT flags = 0;
  bool located = false;
  for (UINT how : {UINT(GIL_FORSHELL), UINT(GIL_DEFAULTICON), UINT(GIL_FORSHORTCUT)})
    if (!located) located = SUCCEEDED(extract->GetIconLocation(how, location, sizeof location, &index, &flags));
  HICON large = nullptr, small = nullptr;
  if (!located) {
    pldLog(1, "CPLDeskTreeCtrl::ExtractIcon: Failed to obtain location of item");
  } else {
    const HRESULT hr = extract->Extract(location, UINT(index), &large, &small, MAKELONG(32, 16));
    // S_FALSE: the caller is to take the image from the location itself.
    if (hr == S_FALSE && !(flags & GIL_NOTFILENAME)) ExtractIconExA(location, index, &large, &small, 1);
    else if (FAILED(hr)) large = small = nullptr;
    if (!large && !small) pldLog(1, "CPLDeskTreeCtrl::ExtractIcon: Failed to extact item icon");
  }
  extract->Release();
  if (small && large) DestroyIcon(large);
  return small ? small : large;
}

}  // namespace

int CPLDeskTreeCtrl::ItemImage(IShellFolder* desktop, LPCITEMIDLIST item, const std::string& name) {
  HICON icon = ExtractItemIcon(desktop, item);
  if (!icon) {
    SHFILEINFOA info{};
    if (SHGetFileInfoA(reinterpret_cast<LPCSTR>(item), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ICON | SHGFI_SMALLICON))
      icon = info.hIcon;
  }
  if (!icon) return -1;
  extracted_.emplace_back(icon);
  // A name listed again takes its old place in the image list.
  auto known = std::find_if(itemImages_.begin(), itemImages_.end(),
                            [&](const std::pair<std::string, int>& p) { return p.first == name; });
  const int image = ImageList_ReplaceIcon(images_.get(), known != itemImages_.end() ? known->second : -1, icon);
  if (image >= 0 && known == itemImages_.end()) itemImages_.push_back({name, image});
  return image;
}

DWORD CPLDeskTreeCtrl::ListDesktopIcons() {
  if (iconsListed_) return 0;
  pldLog(4, "Entered CPLDeskTreeCtrl::AddDesktopIcons");
  const DWORD started = GetTickCount();
  desktopItems_.clear();
  const DesktopWalk walk = ForEachDesktopItem([&](IShellFolder* desktop, LPCITEMIDLIST item, const std::string& name) {
    if (name.empty()) {
      pldLog(1, "CPLDeskTreeCtrl::AddDesktopIcons: Failed to convert widestring");
      return;
    }
    desktopItems_.push_back({name, extractImages_ ? ItemImage(desktop, item, name) : -1});
  });
  // A failed listing is not tried again until a refresh: the folders show what was found.
  iconsListed_ = true;
  switch (walk) {
    case DesktopWalk::Ok: pldLog(4, "Leaving CPLDeskTreeCtrl::AddDesktopIcons=TRUE"); break;
    case DesktopWalk::NoAllocator: pldLog(1, "CPLMain::GetDesktopIconNames: Failed to obtain shell allocator"); break;
    case DesktopWalk::NoDesktop: pldLog(1, "CPLMain::GetDesktopIconNames: Failed to obtain reference to desktop namespace"); break;
    case DesktopWalk::NoEnumeration: pldLog(1, "Leaving CPLMain::AddDesktopIcons=FALSE (Failed to enum desktop)"); break;
  }
  return GetTickCount() - started;
}

// One row per listed item under Global's folder when it is a global icon, else under the folder of
// every desktop whose set shows it.
void CPLDeskTreeCtrl::AddIconRows() {
  const int count = services_.model.Count();
  for (const DesktopItem& item : desktopItems_) {
    std::vector<int> where;
    if (services_.isIconOnDesktop(item.name, PL_GLOBAL_DESKTOP, false)) {
      pldLog(3, "CPLMain::AddDesktopIcons: Icon %s on global desktop", item.name.c_str());
      where.push_back(PL_GLOBAL_DESKTOP);
    } else {
      for (int d = 0; d < count; ++d)
        if (services_.isIconOnDesktop(item.name, d, false)) {
          pldLog(3, "CPLMain::AddDesktopIcons: Icon %s on desktop %d", item.name.c_str(), d);
          where.push_back(d);
        }
    }
    for (int d : where) {
      if (!Find(IconFolderKey(d))) continue;
      const int key = AddRow(IconFolderKey(d), d, nullptr, kKindIcon, item.name, nextKey_++);
      Find(key)->image = item.image;
    }
  }
  for (Row& r : rows_)
    if (r.kind == kKindIconFolder) r.lazy = false;
}

void CPLDeskTreeCtrl::WarnIfSlow(DWORD ms) {
  if (!extractImages_ || ms <= kSlowListingMs) return;
  pldLog(3, "CPLDeskTreeCtrl::OnItemExpanding: Listing the desktop icons took %u ms", unsigned(ms));
  if (pldGetDebugLevel() != 0) {
    ShowSilenceableWarning(notify_, nullptr, "IconImageExtractionWarning", "Plurana - Desktop Icon Extraction", IDI_EXCLAMATION,
                           "Extracting the images for your desktop icons took some time.\nThis is probably because "
                           "debugging is enabled. You can\ndisable debugging from the View->Options menu.",
                           {{"OK", TcxMsgBox::Default | TcxMsgBox::Escape}});
    return;
  }
  const int pressed = ShowSilenceableWarning(
      notify_, nullptr, "IconImageExtractionWarning", "Plurana - Desktop Icon Extraction", IDI_EXCLAMATION,
      "Extracting the images for your desktop icons took some time.\nTo disable icon extraction and use a generic icon, "
      "click Disable.",
      {{"OK", TcxMsgBox::Default | TcxMsgBox::Escape}, {"Disable", TcxMsgBox::Plain}});
  if (pressed == 1) {
    extractImages_ = false;
    CheckDlgButton(notify_, IDC_ARRANGE_EXTRACT_IMAGES, BST_UNCHECKED);
  }
}

void CPLDeskTreeCtrl::Select(const Row& wanted) {
  for (Row& r : rows_) {
    if (!SameRow(r, wanted)) continue;
    // Its folders open, a desktop behind an unverified password excepted.
    for (int up = r.parent; up;) {
      Row* folder = Find(up);
      if (!folder) break;
      if (folder->desktop >= PL_MAX_DESKTOPS || folder->desktop == current_ || verified_[folder->desktop]) folder->expanded = true;
      up = folder->parent;
    }
    const int key = r.key;
    Render();
    rendering_ = true;
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    auto at = std::find(shown_.begin(), shown_.end(), key);
    if (at != shown_.end()) {
      const int index = int(at - shown_.begin());
      ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(list_, index, FALSE);
    }
    rendering_ = false;
    SendMessageA(notify_, WM_COMMAND, MAKEWPARAM(1025, 0), LPARAM(list_));
    return;
  }
}

void CPLDeskTreeCtrl::ExpandAll() {
  if (Dragging()) return;  // the rows must stay where they are under the pointer until the drop
  PauseScope pause(*this);
  bool changed = OpenHiddenSystem();
  DWORD listing = 0;
  if (Find(IconFolderKey(0)) && !iconsListed_) {
    const HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    listing = ListDesktopIcons();
    AddIconRows();
    Changed();
    SetCursor(before);
    changed = true;
  }
  for (Row& r : rows_) {
    if (r.expanded) continue;
    if ((r.window || r.kind == kKindIcon) && !HasChildren(r.key)) continue;
    // A desktop behind a password opens only once it was given.
    if (!r.window && r.desktop < PL_MAX_DESKTOPS && r.desktop != current_ && !verified_[r.desktop]) {
      const DesktopSettings& s = services_.settings.desktops[r.desktop];
      if (!s.password.empty()) continue;
      verified_[r.desktop] = true;
    }
    r.expanded = true;
    changed = true;
  }
  // Nothing new to show (Alt+X held down, the command repeated): the list is left as it is, which
  // matters with a thousand hidden windows listed.
  if (!changed) return;
  Render();
  WarnIfSlow(listing);
}

// A click on a row's glyph opens or closes it; a closed desktop behind a password opens only
// after the password (and the current desktop's leave password, where it has one).
void CPLDeskTreeCtrl::ToggleAt(int index) {
  if (index < 0 || size_t(index) >= shown_.size()) return;
  Row* row = Find(shown_[size_t(index)]);
  if (!row || !(HasChildren(row->key) || row->lazy)) return;
  DWORD listing = 0;
  if (row->lazy && row->kind == kKindIconFolder) {
    // The first opening of any icon folder fills all of them.
    const int key = row->key;
    PauseScope pause(*this);
    const HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    listing = ListDesktopIcons();
    AddIconRows();
    Changed();
    SetCursor(before);
    if (!(row = Find(key))) return;
  } else if (row->lazy) {
    OpenHiddenSystem();
    if (!(row = Find(shown_[size_t(index)]))) return;
  }
  if (!row->expanded && row->kind == kKindDesktopFolder && row->desktop < PL_MAX_DESKTOPS && row->desktop != current_) {
    const int d = row->desktop, key = row->key;
    if (!verified_[current_] && !services_.verifyDesktop(current_)) return;
    verified_[current_] = true;
    if (!verified_[d] && !services_.verifyDesktop(d)) return;
    verified_[d] = true;
    row = Find(key);
    if (!row) return;
  }
  row->expanded = !row->expanded;
  Render();
  WarnIfSlow(listing);
}

// ---- The list control ---------------------------------------------------------------------------

std::string CPLDeskTreeCtrl::Label(const Row& row) { return row.hung ? row.name + " - Not Responding" : row.name; }

int CPLDeskTreeCtrl::RowImage(const Row& row) {
  if (row.hung) return I_IMAGENONE;
  if (row.key == kUnresponsiveKey) return kUnresponsiveImage;
  if (row.key == kHiddenSystemKey) return kHiddenSystemImage;
  if (row.kind == kKindIconFolder) return kIconFolderImage;
  if (row.kind == kKindIcon) return row.image >= 0 ? row.image : kDesktopItemImage;
  if (!row.window) return row.desktop < PL_MAX_DESKTOPS ? row.desktop : row.desktop == PL_GLOBAL_DESKTOP ? kGlobalImage : kOtherImage;
  for (const auto& known : iconImages_)
    if (known.first == row.window) return known.second;
  // The class's icon: no message to the window, which may not answer.
  HICON icon = HICON(GetClassLongPtrA(row.window, GCLP_HICONSM));
  if (!icon) icon = HICON(GetClassLongPtrA(row.window, GCLP_HICON));
  int image = icon ? ImageList_AddIcon(images_.get(), icon) : -1;
  if (image < 0) image = kWindowImage;
  iconImages_.push_back({row.window, image});
  return image;
}

// What the list shows of a row: asked for each item it draws, reads or edits.
void CPLDeskTreeCtrl::DisplayInfo(LVITEMA& item) {
  const Row* row = item.iItem >= 0 && size_t(item.iItem) < shown_.size() ? Find(shown_[size_t(item.iItem)]) : nullptr;
  if (!row || item.iSubItem < 0 || item.iSubItem > 5) return;
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    const std::string text = item.iSubItem == 0 ? Label(*row) : row->details[item.iSubItem - 1];
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
  }
  if (item.iSubItem != 0) return;
  if (item.mask & LVIF_IMAGE) item.iImage = RowImage(*row);
  if (item.mask & LVIF_INDENT) item.iIndent = shownDepth_[size_t(item.iItem)];
  if (item.mask & LVIF_STATE) {
    UINT state = 0;
    if (clipboardCut_ && std::find_if(clipboard_.begin(), clipboard_.end(), [&](const Clip& c) { return c.Is(*row); }) != clipboard_.end())
      state |= LVIS_CUT;
    if (HasChildren(row->key) || row->lazy) state |= INDEXTOSTATEIMAGEMASK(row->expanded ? kOpenGlyph : kClosedGlyph);
    if (!row->window && row->desktop == current_) state |= INDEXTOOVERLAYMASK(kCurrentOverlay);
    item.state = (item.state & ~item.stateMask) | (state & item.stateMask);
  }
}

void CPLDeskTreeCtrl::Render() {
  if (!list_) return;
  rendering_ = true;
  std::vector<int> selected;
  for (int i = -1; (i = ListView_GetNextItem(list_, i, LVNI_SELECTED)) >= 0;)
    if (size_t(i) < shown_.size()) selected.push_back(shown_[size_t(i)]);
  int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
  int focusKey = focused >= 0 && size_t(focused) < shown_.size() ? shown_[size_t(focused)] : 0;
  const int top = ListView_GetTopIndex(list_);
  shown_.clear();
  shownDepth_.clear();

  // Depth-first: the roots in their order (desktops, Global, Other), children in insertion order.
  struct Frame {
    int key;
    int depth;
  };
  std::vector<Frame> stack;
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
    if (it->parent == 0) stack.push_back({it->key, 0});
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    const Row* row = Find(f.key);
    if (!row) continue;
    shown_.push_back(row->key);
    shownDepth_.push_back(f.depth);
    if (!row->expanded) continue;
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
      if (it->parent == row->key) stack.push_back({it->key, f.depth + 1});
  }
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemCountEx(list_, int(shown_.size()), LVSICF_NOSCROLL);
  for (size_t i = 0; i < shown_.size(); ++i) {
    UINT state = 0;
    if (std::find(selected.begin(), selected.end(), shown_[i]) != selected.end()) state |= LVIS_SELECTED;
    if (shown_[i] == focusKey) state |= LVIS_FOCUSED;
    if (state) ListView_SetItemState(list_, int(i), state, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (!shown_.empty()) {
    int last = std::min(int(shown_.size()) - 1, top + ListView_GetCountPerPage(list_) - 1);
    ListView_EnsureVisible(list_, std::max(0, last), FALSE);
    ListView_EnsureVisible(list_, std::min(top, int(shown_.size()) - 1), FALSE);
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
  rendering_ = false;
}

std::vector<CPLDeskTreeCtrl::Row> CPLDeskTreeCtrl::GetSelection() const {
  std::vector<Row> rows;
  if (!list_) return rows;
  for (int i = -1; (i = ListView_GetNextItem(list_, i, LVNI_SELECTED)) >= 0;)
    if (size_t(i) < shown_.size())
      if (const Row* r = Find(shown_[size_t(i)])) rows.push_back(*r);
  pldLog(3, "CPLDeskTreeCtrl::GetSelection: %d item(s) selected", int(rows.size()));
  return rows;
}

int CPLDeskTreeCtrl::GetItemsInfo(const std::vector<Row>& rows) {
  int kind = 0;
  for (const Row& r : rows) kind |= r.kind;
  pldLog(5, "CPLDeskTreeCtrl::GetItemsInfo: Agregate item info: %d", kind);
  return kind;
}

bool CPLDeskTreeCtrl::OnNotify(NMHDR* header, LRESULT* result) {
  if (!list_ || header->hwndFrom != list_) return false;
  *result = 0;
  switch (header->code) {
    case NM_CLICK: {
      // Only a click on the glyph opens or closes: a click elsewhere selects.
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<NMITEMACTIVATE*>(header)->ptAction;
      int index = ListView_SubItemHitTest(list_, &hit);
      if (index >= 0 && hit.iSubItem == 0 && (hit.flags & LVHT_ONITEMSTATEICON)) ToggleAt(index);
      return true;
    }
    case NM_DBLCLK: {
      // The default entry of the row's menu: switch to the desktop or to the window.
      const int index = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
      const Row* row = index >= 0 && size_t(index) < shown_.size() ? Find(shown_[size_t(index)]) : nullptr;
      if (!row) return true;
      const Row copy = *row;
      if (copy.window) {
        if (!SwitchToWindow(copy)) MessageBeep(MB_OK);
      }
      else if (copy.kind == kKindDesktopFolder && copy.desktop < services_.model.Count() && copy.desktop != current_)
        SwitchToDesktop(copy.desktop);
      else ToggleAt(index);
      return true;
    }
    case NM_RETURN: ToggleAt(ListView_GetNextItem(list_, -1, LVNI_FOCUSED)); return true;
    case NM_CUSTOMDRAW: {
      // The current desktop's row is drawn in bold, beside its overlay.
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const size_t index = size_t(draw->nmcd.dwItemSpec);
        const Row* row = index < shown_.size() ? Find(shown_[index]) : nullptr;
        if (row && !row->window && row->desktop == current_ && BoldFont()) {
          SelectObject(draw->nmcd.hdc, BoldFont());
          *result = CDRF_NEWFONT;
        }
      }
      return true;
    }
    case LVN_BEGINLABELEDITA: {
      pldLog(4, "CPLDeskTreeCtrl::CanEdit: Entered");
      const int index = reinterpret_cast<NMLVDISPINFOA*>(header)->item.iItem;
      const Row* row = index >= 0 && size_t(index) < shown_.size() ? Find(shown_[size_t(index)]) : nullptr;
      *result = row && CanEdit(*row) ? FALSE : TRUE;  // TRUE refuses the edit
      return true;
    }
    case LVN_ENDLABELEDITA: *result = EndEdit(*reinterpret_cast<NMLVDISPINFOA*>(header)) ? TRUE : FALSE; return true;
    case LVN_BEGINDRAG: BeginDrag(reinterpret_cast<NMLISTVIEW*>(header)->iItem); return true;
    case LVN_KEYDOWN:
      if (Dragging() && reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_ESCAPE) CancelDrag();
      return false;
    case LVN_GETDISPINFOA: DisplayInfo(reinterpret_cast<NMLVDISPINFOA*>(header)->item); return true;
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (!rendering_ && (change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
        SendMessageA(notify_, WM_COMMAND, MAKEWPARAM(1025, 0), LPARAM(list_));
      return true;
    }
    case LVN_ODSTATECHANGED: {  // a range of rows (de)selected at once
      auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
      if (!rendering_ && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
        SendMessageA(notify_, WM_COMMAND, MAKEWPARAM(1025, 0), LPARAM(list_));
      return true;
    }
  }
  return false;
}

HFONT CPLDeskTreeCtrl::BoldFont() {
  if (!bold_) {
    LOGFONTA font{};
    if (GetObjectA(HFONT(SendMessageA(list_, WM_GETFONT, 0, 0)), sizeof font, &font)) {
      font.lfWeight = FW_BOLD;
      bold_.reset(CreateFontIndirectA(&font));
    }
  }
  return HFONT(bold_.get());
}

// ---- Drag and drop ------------------------------------------------------------------------------

void CPLDeskTreeCtrl::BeginDrag(int index) {
  if (Dragging() || index < 0 || size_t(index) >= shown_.size() || services_.ui.Switching()) return;
  const Row* start = Find(shown_[size_t(index)]);
  if (!start) return;
  std::vector<Row> rows = GetSelection();
  if (std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == start->key; }) == rows.end())
    rows.assign(1, *start);
  if (std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return !CanDrag(r); }) != rows.end()) {
    pldLog(3, "CPLDeskTreeCtrl::OnBeginDrag: One or more items cannot be dragged");
    MessageBeep(MB_OK);
    return;
  }
  pldLog(3, "CPLDeskTreeCtrl::BeginDrag: %d row(s)", int(rows.size()));
  dragged_ = std::move(rows);
  dragPause_ = std::make_unique<PauseScope>(*this);
  SetCapture(notify_);
  SetCursor(LoadCursorA(nullptr, IDC_NO));
}

// A desktop accepts the drop when one of the dragged windows would change: moved off another
// desktop, or copied to one it is not on yet. Copies go to real desktops only.
int CPLDeskTreeCtrl::DropTarget(LPARAM parentPoint, bool copy) const {
  POINT at{GET_X_LPARAM(parentPoint), GET_Y_LPARAM(parentPoint)};
  MapWindowPoints(notify_, list_, &at, 1);
  RECT client{};
  GetClientRect(list_, &client);
  if (!PtInRect(&client, at)) return -1;
  LVHITTESTINFO hit{};
  hit.pt = at;
  const int index = ListView_SubItemHitTest(list_, &hit);
  const Row* row = index >= 0 && size_t(index) < shown_.size() ? Find(shown_[size_t(index)]) : nullptr;
  if (!row) return -1;
  const int d = row->desktop;
  if (!(d < services_.model.Count() || (!copy && d == PL_GLOBAL_DESKTOP))) return -1;
  for (const Row& r : dragged_) {
    if (r.kind == kKindIcon ? CanTakeIcon(r, d, !copy)
                            : r.desktop != d && (!copy || !services_.model.IsWindowOnDesktop(r.window, d)))
      return d;
  }
  return -1;
}

std::vector<CPLDeskTreeCtrl::Row> CPLDeskTreeCtrl::EndDrag() {
  std::vector<Row> rows;
  rows.swap(dragged_);  // first: releasing the capture reports a lost capture
  if (GetCapture() == notify_) ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return rows;
}

void CPLDeskTreeCtrl::CancelDrag() {
  if (!Dragging()) return;
  pldLog(3, "CPLDeskTreeCtrl::CancelDrag");
  EndDrag();
  dragPause_.reset();
}

bool CPLDeskTreeCtrl::OnDragMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (!Dragging()) return false;
  switch (msg) {
    case WM_MOUSEMOVE: {
      const bool copy = (wp & MK_CONTROL) != 0;
      const int d = DropTarget(lp, copy);
      SetCursor(LoadCursorA(nullptr, d < 0 ? IDC_NO : copy ? IDC_CROSS : IDC_ARROW));
      return true;
    }
    case WM_LBUTTONUP: {
      const bool copy = (wp & MK_CONTROL) != 0;
      const int d = DropTarget(lp, copy);
      const std::vector<Row> rows = EndDrag();
      pldLog(3, "CPLDeskTreeCtrl::OnDrop: %s to %d", copy ? "copy" : "move", d);
      if (d >= 0)
        for (const Row& r : rows) {
          if (r.desktop == d) continue;
          if (r.kind == kKindIcon) {
            if (CanTakeIcon(r, d, !copy)) copy ? CopyIcon(r, d) : MoveIcon(r, d);
          } else if (!copy) MoveWindow(r, d);
          else if (!services_.model.IsWindowOnDesktop(r.window, d)) CopyWindow(r, d);
        }
      dragPause_.reset();
      return true;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: CancelDrag(); return false;
    case WM_RBUTTONDOWN: CancelDrag(); return true;
  }
  return false;
}

// ---- Updaters -----------------------------------------------------------------------------------

// Runs on an updater thread: reads facts about windows without holding the lock across any of
// them, and queues the snapshot for the UI thread.
void CPLDeskTreeCtrl::Update(unsigned type) {
  Snapshot s;
  s.type = type;
  std::vector<HWND> watched, askable;
  {
    CLockGuard guard(lock_);
    s.generation = generation_;
    watched = watched_;
    askable = probed_;
  }
  // The rows of desktops and Global follow their windows' titles, answers and visibility. Rows of
  // "Hidden/System windows" (a session collects a thousand) are only dropped when their window
  // goes: they keep the title they were listed with, so that the work here and on the UI thread
  // does not grow with them.
  if (type == 0) {
    // One probe per thread: its windows answer or hang together. A probe of a hung thread takes
    // up to kProbeMs; a pause asked for meanwhile waits for that one probe only, the windows not
    // reached yet keep their state until the next update.
    const DWORD self = GetCurrentProcessId();
    std::vector<std::pair<DWORD, bool>> probed;  // thread, hung
    for (HWND w : askable) {
      if (updaters_[0] && updaters_[0]->Interrupted()) break;
      DWORD pid = 0;
      const DWORD tid = GetWindowThreadProcessId(w, &pid);
      if (!tid) continue;
      bool hung = false;
      // The UI thread waits for this thread in a pause: never ask it.
      if (pid != self) {
        auto known = std::find_if(probed.begin(), probed.end(), [&](const std::pair<DWORD, bool>& p) { return p.first == tid; });
        if (known != probed.end()) {
          hung = known->second;
        } else {
          DWORD_PTR answer = 0;
          hung = !SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kProbeMs, &answer);
          if (hung && !IsWindow(w)) continue;  // gone, not hung
          probed.push_back({tid, hung});
        }
      }
      char title[1024] = "";
      GetWindowTextA(w, title, sizeof title);
      s.titles.push_back({w, title, hung});
    }
  } else {
    for (HWND w : watched)
      if (!IsWindow(w)) s.dead.push_back(w);
    for (HWND w : askable)
      if (IsWindow(w) && !IsWindowVisible(w)) s.hidden.push_back(w);
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&s.visible));
  }
  CLockGuard guard(lock_);
  if (queue_.size() >= kMaxQueued) queue_.erase(queue_.begin());
  queue_.push_back(std::move(s));
  if (!posted_) posted_ = PostMessageA(notify_, kSnapshotMessage, 0, 0) != FALSE;
}

void CPLDeskTreeCtrl::Changed() {
  CLockGuard guard(lock_);
  ++generation_;
  watched_.clear();
  probed_.clear();
  for (const Row& r : rows_) {
    if (!r.window) continue;
    if (std::find(watched_.begin(), watched_.end(), r.window) == watched_.end()) watched_.push_back(r.window);
    if (r.desktop <= PL_GLOBAL_DESKTOP && std::find(probed_.begin(), probed_.end(), r.window) == probed_.end())
      probed_.push_back(r.window);
  }
}

void CPLDeskTreeCtrl::OnSnapshots() {
  std::vector<Snapshot> taken;
  {
    CLockGuard guard(lock_);
    taken.swap(queue_);
    posted_ = false;
  }
  // In the middle of an operation or a switch (whose questions dispatch messages) the rows are
  // about to be rebuilt anyway; resumed updaters report again at once.
  // A name being edited would lose its edit box to a refill.
  if (!list_ || pauseDepth_ > 0 || services_.ui.Switching() || ListView_GetEditControl(list_)) return;
  PL_GUARD_VOID([&] {
    for (const Snapshot& s : taken) {
      if (s.generation != generation_) continue;  // taken before the rows changed
      if (s.type == 0) ApplyTitles(s);
      else ApplyWindows(s);
    }
  });
}

void CPLDeskTreeCtrl::ApplyTitles(const Snapshot& s) {
  for (const Title& t : s.titles) {
    for (Row& r : rows_) {
      if (r.window != t.window) continue;
      const bool renamed = !t.text.empty() && r.name != t.text;
      if (!renamed && r.hung == t.hung) continue;
      if (renamed) r.name = t.text;
      if (r.hung != t.hung)
        pldLog(3, "CPLDeskTreeCtrl::UpdateTitles: Window %08X %s", unsigned(UINT_PTR(r.window)),
               t.hung ? "not responding" : "responding again");
      r.hung = t.hung;
      auto at = std::find(shown_.begin(), shown_.end(), r.key);
      if (at == shown_.end()) continue;
      const int index = int(at - shown_.begin());
      ListView_RedrawItems(list_, index, index);
    }
  }
}

// Facts are checked again here: the snapshot may be a few milliseconds old.
void CPLDeskTreeCtrl::ApplyWindows(const Snapshot& s) {
  const CDeskModel& model = services_.model;
  bool changed = false;
  for (HWND w : s.dead) {
    if (IsWindow(w)) continue;
    pldLog(3, "CPLDeskTreeCtrl::FindAndRemoveDeadWindows: Removing dead window %08X", unsigned(UINT_PTR(w)));
    DeleteWindowRows(w);
    changed = true;
  }
  for (HWND w : s.hidden) {
    if (!IsWindow(w) || IsWindowVisible(w) || !FindWindow(w, current_)) continue;
    pldLog(3, "CPLDeskTreeCtrl::FindAndRemoveDeadWindows: Removing hidden window %08X", unsigned(UINT_PTR(w)));
    DeleteWindowRows(w, current_);
    // Moved away by another way than the tree: it shows up where the model put it.
    for (int d = 0; d < model.Count(); ++d) {
      const auto& listed = model.Slot(d).windows;
      if (d != current_ && std::find(listed.begin(), listed.end(), w) != listed.end()) AddWindow(d, w, {});
    }
    changed = true;
  }
  for (HWND w : s.visible) {
    if (FindWindow(w, current_) || FindWindow(w, PL_GLOBAL_DESKTOP) || !model.IsManagedWindow(w, true)) continue;
    const DWORD map = model.GetDesktopMap(w);
    if (map && !(map & ((1u << current_) | (1u << PL_GLOBAL_DESKTOP)))) continue;  // on its way out
    const int d = (map & (1u << PL_GLOBAL_DESKTOP)) || services_.isPersistentGlobal(w) ? PL_GLOBAL_DESKTOP : current_;
    pldLog(3, "CPLDeskTreeCtrl::FindAndAddNewWindows: Adding window %08X to Desktop %u", unsigned(UINT_PTR(w)), unsigned(d));
    DeleteWindowRows(w, kHiddenSystemDesktop);  // no longer hidden
    AddWindow(d, w, {});
    changed = true;
  }
  if (!changed) return;
  Changed();
  Render();
}

// ---- Operations ---------------------------------------------------------------------------------

bool CPLDeskTreeCtrl::CutOrCopy(const std::vector<Row>& rows, bool cut) {
  std::vector<Clip> taken;
  for (const Row& r : rows)
    if ((r.window || r.kind == kKindIcon) && r.desktop <= PL_GLOBAL_DESKTOP) taken.push_back({r.window, r.name, r.desktop});
  if (taken.empty()) {
    MessageBeep(MB_OK);
    return false;
  }
  clipboard_ = std::move(taken);
  clipboardCut_ = cut;
  Render();
  return true;
}

bool CPLDeskTreeCtrl::CanPaste(int d) const {
  // Copies go to real desktops only; a cut window may also become global.
  const bool target = (d >= 0 && d < services_.model.Count()) || (clipboardCut_ && d == PL_GLOBAL_DESKTOP);
  if (clipboard_.empty() || !target) return false;
  for (const Clip& clip : clipboard_) {
    if (!clip.window) {
      Row icon;
      icon.kind = kKindIcon;
      icon.name = clip.icon;
      icon.desktop = clip.desktop;
      if (!CanTakeIcon(icon, d, clipboardCut_)) return false;
    } else if (!IsWindow(clip.window) || clip.desktop == d || services_.model.IsWindowOnDesktop(clip.window, d)) {
      return false;
    }
  }
  return true;
}

bool CPLDeskTreeCtrl::Paste(int d) {
  if (!CanPaste(d)) {
    MessageBeep(MB_OK);
    return false;
  }
  PauseScope pause(*this);
  bool all = true;
  for (const Clip& clip : std::vector<Clip>(clipboard_)) {
    if (!clip.window) {
      if (services_.moveCopyIcon(clipboardCut_, clip.icon, d, clip.desktop)) {
        if (clipboardCut_)
          clipboard_.erase(std::find_if(clipboard_.begin(), clipboard_.end(),
                                        [&](const Clip& c) { return !c.window && c.icon == clip.icon && c.desktop == clip.desktop; }));
      } else {
        all = false;
        pldLog(1, "CPLDeskTreeCtrl::Paste: Failed to %s icon %s", clipboardCut_ ? "move" : "copy", clip.icon.c_str());
        MessageBeep(MB_OK);
      }
    } else if (clipboardCut_ ? services_.moveWindow(clip.window, d) : services_.copyWindow(clip.window, d)) {
      if (clipboardCut_)
        clipboard_.erase(std::find_if(clipboard_.begin(), clipboard_.end(),
                                      [&](const Clip& c) { return c.window == clip.window && c.desktop == clip.desktop; }));
    } else {
      all = false;
      MessageBoxA(notify_, clipboardCut_ ? "Failed to move window, the window failed to respond." : "Failed to copy window, the window failed to respond.",
                  clipboardCut_ ? "Move Failed" : "Copy Failed", MB_OK | MB_ICONHAND);
    }
  }
  Populate();
  return all;
}

bool CPLDeskTreeCtrl::CanEdit(const Row& row) {
  return (row.kind == kKindDesktopFolder || row.kind == kKindWindow) && row.desktop < PL_MAX_DESKTOPS;
}

bool CPLDeskTreeCtrl::EditFocused() {
  const int index = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
  const Row* row = index >= 0 && size_t(index) < shown_.size() ? Find(shown_[size_t(index)]) : nullptr;
  if (!row || !CanEdit(*row)) return false;
  SetFocus(list_);
  return ListView_EditLabel(list_, index) != nullptr;
}

// A desktop takes the new name as its title; a window is asked to take it as its text and keeps
// its old one when it does not answer within 50 ms.
bool CPLDeskTreeCtrl::EndEdit(const NMLVDISPINFOA& info) {
  const int index = info.item.iItem;
  Row* row = index >= 0 && size_t(index) < shown_.size() ? Find(shown_[size_t(index)]) : nullptr;
  if (!row || !info.item.pszText || !info.item.pszText[0] || !CanEdit(*row)) return false;
  const std::string name = info.item.pszText;
  if (!row->window) {
    const int key = row->key;
    services_.renameDesktop(row->desktop, name);
    if ((row = Find(key)) != nullptr) row->name = name;
    return true;
  }
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(row->window, WM_SETTEXT, 0, LPARAM(name.c_str()), SMTO_ABORTIFHUNG, 50, &answer) || !answer)
    return false;
  row->name = name;
  return true;
}

bool CPLDeskTreeCtrl::IsOnlyCopy(const Row& row) const {
  if (!row.window) return false;
  const DWORD map = services_.model.GetDesktopMap(row.window);
  const DWORD own = row.desktop <= PL_GLOBAL_DESKTOP ? 1u << row.desktop : 0;
  return (map & ~own) == 0;
}

bool CPLDeskTreeCtrl::MoveWindow(const Row& row, int d) {
  pldLog(4, "Entered CPLDeskTreeCtrl::MoveWindow(%X, %u, %u)", unsigned(UINT_PTR(row.window)), unsigned(d), 1u);
  if (!row.window) {
    pldLog(1, "CPLDeskTreeCtrl::MoveWindow: Bad item");
    return false;
  }
  PauseScope pause(*this);
  bool ok = services_.moveWindow(row.window, d);
  if (!ok) {
    pldLog(1, "CPLDeskTreeCtrl::MoveWindow: Failure in CPLMain::MoveCopyWindowToDesktop");
    MessageBoxA(notify_, "Failed to move window, the window failed to respond.", "Move Failed", MB_OK | MB_ICONHAND);
  }
  Populate();
  pldLog(4, "Leaving CPLDeskTreeCtrl::MoveWindow");
  return ok;
}

bool CPLDeskTreeCtrl::CopyWindow(const Row& row, int d) {
  pldLog(4, "Entered CPLDeskTreeCtrl::CopyWindow(%X, %u, %u)", unsigned(UINT_PTR(row.window)), unsigned(d), 1u);
  if (!row.window || services_.model.IsWindowOnDesktop(row.window, d)) return false;
  PauseScope pause(*this);
  bool ok = services_.copyWindow(row.window, d);
  if (!ok) MessageBoxA(notify_, "Failed to copy window, the window failed to respond.", "Copy Failed", MB_OK | MB_ICONHAND);
  Populate();
  return ok;
}

// Slot d takes the icon when it is a desktop (or Global, for a move) that does not show it yet and
// is not the one it comes from; a global icon is not copied, nor is anything copied to Global.
bool CPLDeskTreeCtrl::CanTakeIcon(const Row& row, int d, bool move) const {
  if (row.kind != kKindIcon || row.desktop > PL_GLOBAL_DESKTOP || d == row.desktop) return false;
  if (!(d >= 0 && d < services_.model.Count()) && !(move && d == PL_GLOBAL_DESKTOP)) return false;
  if (!move && row.desktop == PL_GLOBAL_DESKTOP) return false;
  return !services_.isIconOnDesktop(row.name, d, true);
}

// Only an icon that another desktop also shows leaves a desktop: none is lost from every desktop.
bool CPLDeskTreeCtrl::CanRemoveIcon(const Row& row) const {
  return row.kind == kKindIcon && row.desktop < PL_MAX_DESKTOPS && services_.isIconOnOtherDesktop(row.name, row.desktop);
}

bool CPLDeskTreeCtrl::CanDrag(const Row& row) const {
  if (row.kind == kKindIcon) return CanRemoveIcon(row);
  return row.window && row.desktop <= PL_GLOBAL_DESKTOP;
}

bool CPLDeskTreeCtrl::MoveIcon(const Row& row, int d) {
  pldLog(4, "Entered CPLDeskTreeCtrl::MoveIcon(%X, %u, %u)", unsigned(row.key), unsigned(d), 1u);
  return TakeIcon(row, d, true);
}

bool CPLDeskTreeCtrl::CopyIcon(const Row& row, int d) {
  pldLog(4, "Entered CPLDeskTreeCtrl::CopyIcon(%X, %u, %u)", unsigned(row.key), unsigned(d), 1u);
  return TakeIcon(row, d, false);
}

// The icon goes (or is copied) to slot d and its new row is selected.
bool CPLDeskTreeCtrl::TakeIcon(const Row& row, int d, bool move) {
  if (!CanTakeIcon(row, d, move)) {
    MessageBeep(MB_OK);
    return false;
  }
  // A desktop behind a password takes no copy before it was given.
  if (!move && d != current_ && !verified_[d]) {
    if (!services_.verifyDesktop(d)) return false;
    verified_[d] = true;
  }
  PauseScope pause(*this);
  const bool ok = services_.moveCopyIcon(move, row.name, d, row.desktop);
  if (!ok) {
    pldLog(1, "CPLDeskTreeCtrl::%sIcon: Failure in CPLMain::MoveCopyIconToDesktop", move ? "Move" : "Copy");
    MessageBeep(MB_OK);
  }
  Populate();
  if (ok) {
    Row taken = row;
    taken.desktop = d;
    Select(taken);
  }
  return ok;
}

bool CPLDeskTreeCtrl::RemoveIcon(const Row& row) {
  if (!CanRemoveIcon(row)) {
    pldLog(3, "CPLDeskTreeCtrl::RemoveIcon: %s is on no other desktop, not removed", row.name.c_str());
    MessageBeep(MB_OK);
    return false;
  }
  PauseScope pause(*this);
  const bool ok = services_.removeIcon(row.name, row.desktop);
  if (!ok) MessageBeep(MB_OK);
  Populate();
  return ok;
}

// The icon's place on its desktop (the current one for a global icon) becomes its place on all.
bool CPLDeskTreeCtrl::PositionGlobally(const Row& row) {
  if (row.kind != kKindIcon || row.desktop > PL_GLOBAL_DESKTOP) {
    pldLog(1, "CPLDeskTreeCtrl::OnPositionGlobally: Bad context item");
    return false;
  }
  const int d = row.desktop == PL_GLOBAL_DESKTOP ? current_ : row.desktop;
  PauseScope pause(*this);
  if (d == current_) services_.saveCurrentIcons();  // where it is on the screen now
  POINT at{};
  if (!services_.iconPosition(d, row.name, at)) {
    pldLog(1, "CPLDeskTreeCtrl::OnPositionGlobally: Failed to find position of icon %s", row.name.c_str());
    MessageBeep(MB_OK);
    return false;
  }
  if (!services_.positionIconEverywhere(row.name, at.x, at.y, d)) {
    pldLog(1, "CPLDeskTreeCtrl::OnPositionGlobally: Failed to position icon %s globally", row.name.c_str());
    MessageBeep(MB_OK);
    return false;
  }
  return true;
}

// A window that also lives on another desktop only leaves this one; the only copy is closed, and
// when it does not answer the user may end its process.
bool CPLDeskTreeCtrl::CloseWindow(const Row& row) {
  if (!row.window) {
    pldLog(1, "CPLDeskTreeCtrl::CloseWindow: Bad context item");
    return false;
  }
  PauseScope pause(*this);
  bool ok = true;
  if (!IsOnlyCopy(row)) {
    services_.removeFromDesktop(row.window, row.desktop);
  } else if (IsWindow(row.window)) {
    ok = CloseForGood(row);
  }
  Populate();
  return ok;
}

// The window is closed on every desktop at once, whatever copies it has.
bool CPLDeskTreeCtrl::CloseWindowEverywhere(const Row& row) {
  pldLog(4, "Entered CPLDeskTreeCtrl::OnCloseWindowAll(%X)", unsigned(UINT_PTR(row.window)));
  if (!row.window || row.desktop > PL_GLOBAL_DESKTOP) {
    pldLog(1, "CPLDeskTreeCtrl::OnCloseWindowAll: Bad context item");
    return false;
  }
  PauseScope pause(*this);
  const bool ok = !IsWindow(row.window) || CloseForGood(row);
  Populate();
  return ok;
}

// WM_CLOSE; a window gone afterwards leaves every desktop it was on. One that does not answer may
// have its process ended, if the user says so.
bool CPLDeskTreeCtrl::CloseForGood(const Row& row) {
  const DWORD map = services_.model.GetDesktopMap(row.window) | (row.desktop <= PL_GLOBAL_DESKTOP ? 1u << row.desktop : 0);
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutA(row.window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 3000, &answer)) {
    if (!IsWindow(row.window))
      for (int d = 0; d <= PL_GLOBAL_DESKTOP; ++d)
        if (map & (1u << d)) services_.removeFromDesktop(row.window, d);
    return true;
  }
  if (MessageBoxA(notify_,
                  "Failed to close window, the window is not responding.\nDo you want to terminate the "
                  "process to which this\nwindow belongs?",
                  "Close Failed", MB_YESNO | MB_ICONHAND) != IDYES)
    return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(row.window, &pid);
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process || !TerminateProcess(process.get(), 1)) {
    MessageBoxA(notify_, "Failed to terminate process.", "Termination failure", MB_OK | MB_ICONHAND);
    return false;
  }
  return true;
}

bool CPLDeskTreeCtrl::SwitchToDesktop(int d) {
  if (d == current_ || d < 0 || d >= services_.model.Count() || services_.ui.Switching()) return false;
  PauseScope pause(*this);
  bool ok = services_.switchToDesktop(d);
  if (ok) {
    verified_[d] = true;
    SetFocus(list_);
  }
  Populate();
  return ok;
}

bool CPLDeskTreeCtrl::SwitchToWindow(const Row& row) {
  if (row.kind == kKindIcon) return SwitchToDesktop(row.desktop);
  // The windows of the Other folders belong to no desktop: there is nothing to switch to.
  if (!row.window || !IsWindow(row.window) || row.desktop > PL_GLOBAL_DESKTOP) return false;
  if (row.desktop < services_.model.Count() && row.desktop != current_ && !SwitchToDesktop(row.desktop)) return false;
  if (IsIconic(row.window)) ShowWindowAsync(row.window, SW_RESTORE);
  SetForegroundWindow(row.window);
  BringWindowToTop(row.window);
  return true;
}

void CPLDeskTreeCtrl::UpdateWindowMenu(HMENU popup, const std::vector<Row>& rows) const {
  pldLog(4, "Entered CPLDeskTreeCtrl::UpdateWindowMenu");
  HMENU move = nullptr, copy = nullptr;
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i)
    if (HMENU sub = GetSubMenu(popup, i)) (move ? copy : move) = sub;
  if (!move || !copy) {
    pldLog(1, move ? "CPLDeskTreeCtrl::UpdateWindowMenu: Failed to obtain copy menu"
                   : "CPLDeskTreeCtrl::UpdateWindowMenu: Failed to obtain move menu");
    return;
  }
  SetMenuDefaultItem(popup, UINT(-1), FALSE);
  if (rows.size() == 1) SetMenuDefaultItem(popup, 32842, FALSE);
  for (UINT id = 106; id <= 124; ++id) {
    DeleteMenu(move, id, MF_BYCOMMAND);
    DeleteMenu(copy, id, MF_BYCOMMAND);
  }
  DeleteMenu(copy, 32770, MF_BYCOMMAND);
  const int count = services_.model.Count();
  for (int p = 0; p < count; ++p) {
    char text[300];
    wsprintfA(text, "&%d. %s", p + 1, services_.settings.desktops[p].title.c_str());
    InsertMenuA(copy, UINT(p), MF_BYPOSITION | MF_STRING, UINT_PTR(116 + p), text);
    InsertMenuA(move, UINT(p), MF_BYPOSITION | MF_STRING, UINT_PTR(106 + p), text);
  }
  bool windowsOnly = !rows.empty(), iconsOnly = !rows.empty(), beyond = false, single = rows.size() == 1;
  bool removable = true;  // every icon row may leave its desktop
  const auto grey = [](HMENU menu, UINT id) { EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED); };
  for (const Row& r : rows) {
    if (!r.window) windowsOnly = false;
    if (r.kind != kKindIcon) iconsOnly = false;
    if (r.desktop > PL_GLOBAL_DESKTOP) beyond = true;
    if (r.kind == kKindIcon) {
      removable = removable && CanRemoveIcon(r);
      for (int i = 0; i < count; ++i) {
        if (!CanTakeIcon(r, i, false)) grey(copy, UINT(116 + i));
        if (!CanTakeIcon(r, i, true)) grey(move, UINT(106 + i));
      }
      if (!CanTakeIcon(r, PL_GLOBAL_DESKTOP, true)) grey(move, 32868);
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (!r.window || !(r.desktop == i || services_.model.IsWindowOnDesktop(r.window, i))) continue;
      grey(copy, UINT(116 + i));
      grey(move, UINT(106 + i));
    }
    if (r.desktop == PL_GLOBAL_DESKTOP) grey(move, 32868);
  }
  if (beyond) {  // windows of the Other folders are not moved or copied from the tree
    for (int i = 0; i < count; ++i) {
      grey(copy, UINT(116 + i));
      grey(move, UINT(106 + i));
    }
    grey(move, 32868);
  }
  grey(move, 32876);  // hidden windows: not offered
  // Switching to an icon's row switches to its desktop: a desktop other than the current one.
  bool switchable = single && !beyond;
  if (single && rows[0].kind == kKindIcon)
    switchable = rows[0].desktop < services_.model.Count() && rows[0].desktop != current_;
  EnableMenuItem(popup, 32842, MF_BYCOMMAND | (switchable ? MF_ENABLED : MF_GRAYED));
  const bool canRemove = (windowsOnly || (iconsOnly && removable)) && !beyond;
  ModifyMenuA(popup, 32826, MF_BYCOMMAND | MF_STRING | (canRemove ? MF_ENABLED : MF_GRAYED), 32826,
              windowsOnly && single && IsOnlyCopy(rows[0]) ? "C&lose\tDEL" : "&Remove\tDEL");
  if (windowsOnly) DeleteMenu(popup, 32885, MF_BYCOMMAND);
  else EnableMenuItem(popup, 32885, MF_BYCOMMAND | (iconsOnly ? MF_ENABLED : MF_GRAYED));
  for (UINT id : {32834u, 32833u})
    EnableMenuItem(popup, id, MF_BYCOMMAND | ((windowsOnly || iconsOnly) && !beyond ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, 32835, MF_BYCOMMAND | (single && CanPaste(rows[0].desktop) ? MF_ENABLED : MF_GRAYED));
  // Closing on every desktop at once: for windows that have more than this copy.
  const bool everywhere = windowsOnly && !beyond && !rows.empty() && !IsOnlyCopy(rows.back());
  EnableMenuItem(popup, 32832, MF_BYCOMMAND | (everywhere ? MF_ENABLED : MF_GRAYED));
  pldLog(4, "Leaving CPLDeskTreeCtrl::UpdateWindowMenu");
}
