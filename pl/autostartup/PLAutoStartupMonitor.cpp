/*
 * Keeps one row per started program in a modeless list-view dialog and moves each row from
 * Scanning to exactly one final status. AddRow and SetCommand fill a row, while SetStatus and
 * SetWindowCount arrive from the slots through IAutoStartupRows. status_ mirrors the rows, so
 * counts and checks work without asking the list. When done_ reaches the number of rows, the
 * dialog either arms a 5 s close timer or, with failures, stays up and invites a double-click.
 * Warnings are queued in pending_ and shown, one modal box at a time, from a message the dialog
 * posts to itself; openBox_ tracks that box so EndOpenBox can close it.
 */
#include "PLAutoStartupMonitor.h"
#include <shellapi.h>
#include "Reg.h"
#include "TcxMsgBox.h"
#include "plDebug.h"
#include "plWire.h"
#include "../resources/resource.h"

namespace {

// Id of the dialog's own timer that closes it after all rows completed.
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseDelayMs = 5000;
// Posted to the dialog itself: show the warnings queued since.
constexpr UINT kShowWarnings = WM_APP + 1;
// Cap on icons in the image list; later programs show the generic icon at index 0.
constexpr int kMaxImages = 100;

enum Column { kApplicationColumn, kDesktopColumn, kWindowsColumn, kStatusColumn };

struct StatusInfo {
  const char* text;     // the Status column
  const char* caption;  // the explanation box
  UINT icon;            // MB_ICONINFORMATION or MB_ICONEXCLAMATION
  const char* explanation;
};

// Indexed by the status value, so the order must follow AutoStartupStatus from AS_SCANNING to
// AS_BAD_SHORTCUT.
const StatusInfo kStatus[] = {
    {"Scanning...", "Plurana AutoStartup - Scanning", MB_ICONINFORMATION,
     "Plurana is scanning for windows created by this application."},
    {"FAILED", "Plurana AutoStartup - Failure", MB_ICONEXCLAMATION,
     "Plurana failed to find any windows for this\napplication during the configured timespan.\n\nThis problem may "
     "occur either because the application takes\na long time to startup or because the system was unusually\nbusy "
     "when Plurana attempted to start the application. A\npotential remedy to this problem is to increase the "
     "AutoStartup\nApplication Timeout value in Plurana' Advanced Options."},
    {"Completed", "Plurana AutoStartup - Complete", MB_ICONINFORMATION,
     "Plurana successfully found and moved windows for this application."},
    {"DIED", "Plurana AutoStartup - Application Died", MB_ICONEXCLAMATION,
     "Plurana was unable to find any windows, the application died.\nPossible causes of this problem include:\n\n1) "
     "Another instance of the application is already running.\n2) The shortcut target is incorrect.\n3) The "
     "application does not create any windows."},
    {"Couldn't Execute", "Plurana AutoStartup - Execution failure", MB_ICONEXCLAMATION,
     "Plurana could not start this application."},
    {"No Slots", "Plurana AutoStartup - Out of Slots", MB_ICONEXCLAMATION,
     "Plurana could not start this application - no more slots were available."},
    {"Bad Shortcut", "Plurana AutoStartup - Bad Shortcut", MB_ICONEXCLAMATION,
     "Plurana failed to find the target for this shortcut.\nPossible causes of this problem include:\n\n1) The "
     "shortcut target does not exist.\n2) No suitable application could be found to start the target.\n3) The "
     "shortcut is a special shortcut, such as those created\nby Windows Installer and Microsoft Office Applications."},
};

bool ValidStatus(int status) { return status >= AS_SCANNING && status <= AS_BAD_SHORTCUT; }
// Failures are all valid statuses other than Scanning and Completed: Failed, Died, Couldn't
// Execute, No Slots and Bad Shortcut.
bool IsFailure(int status) { return ValidStatus(status) && status != AS_SCANNING && status != AS_COMPLETED; }

// The warning that a failure raises: its flag and registry value; failures of one kind share it.
struct WarningKind {
  // Pointer to a member of WarningFlags, so one code path can read and clear any of the three
  // flags.
  bool WarningFlags::*flag;
  const char* value;
};

// Couldn't Execute and No Slots share the execution warning; Failed and Died fall to the
// no-windows warning by default.
WarningKind KindOf(int status) {
  switch (status) {
    case AS_BAD_SHORTCUT: return {&WarningFlags::enableShortcutWarnings, "EnableShortcutWarnings"};
    case AS_COULDNT_EXECUTE:
    case AS_NO_SLOTS: return {&WarningFlags::enableAutoAppExecWarnings, "EnableAutoAppExecWarnings"};
    default: return {&WarningFlags::enableAutoAppNoWindowsWarnings, "EnableAutoAppNoWindowsWarnings"};
  }
}

}  // namespace

bool CPLAutoStartupMonitor::Create(HWND owner) {
  // With the monitor disabled, the dialog still exists but appears only for a failure.
  onlyOnFailure_ = !enableMonitor_;
  // Created hidden; AddRow or a failure shows it.
  return CreateModeless(owner, IDD_AUTOSTARTUP_MONITOR) != nullptr;
}

BOOL CPLAutoStartupMonitor::OnInitDialog() {
  HINSTANCE inst = CWindow::ModuleInstance();
  HICON small = HICON(LoadImageA(inst, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
  SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, LPARAM(small));
  // Topmost without activation, so the dialog stays in view without taking the focus.
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  list_ = Item(IDC_AS_LIST);
  // Image 0 is the generic application icon added next; the list grows up to kMaxImages.
  images_ = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 1, kMaxImages);
  HICON generic = HICON(LoadImageA(inst, MAKEINTRESOURCEA(IDI_APPLICATION_GENERIC), IMAGE_ICON, 16, 16, 0));
  ImageList_AddIcon(images_, generic);
  // The image list keeps its own copy of the icon, so the loaded one can be destroyed.
  if (generic) DestroyIcon(generic);
  ListView_SetImageList(list_, images_, LVSIL_SMALL);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  const ListColumn columns[] = {
      {"Application", LVCFMT_LEFT, 295}, {"Desktop", LVCFMT_RIGHT, 60},
      {"Windows", LVCFMT_RIGHT, 60}, {"Status", LVCFMT_LEFT, 80}};
  AddListColumns(list_, columns, 4);
  // The check box shows the current choice; Close reads it back.
  CheckDlgButton(hwnd(), IDC_AS_ONLY_FAILURES, onlyOnFailure_ ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(hwnd(), IDC_AS_MESSAGE,
                  "This window will automatically close when all applications have successfully completed.");
  // Created hidden: focusing a control now would make the hidden dialog the active window and
  // take the keyboard (and the hotkeys) from the window the user is typing in.
  return FALSE;
}

void CPLAutoStartupMonitor::SetText(int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  // The list view copies the text, so a temporary string is enough.
  SendMessageA(list_, LVM_SETITEMTEXTA, WPARAM(row), LPARAM(&item));
}

int CPLAutoStartupMonitor::AddRow(int d, int status) {
  pldLog(4, "Entered CPLAutoStartupMonitor::AddRow(%d, %d)", d, status);
  // Rows are numbered by status_, which grows even before the dialog exists, so the numbers stay
  // in step with the slots' reports.
  const int row = int(status_.size());
  status_.push_back(AS_SCANNING);
  if (!hwnd()) return row;
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  // Placeholder until SetCommand writes the command line.
  item.pszText = const_cast<char*>("Applications");
  item.iImage = 0;
  SendMessageA(list_, LVM_INSERTITEMA, 0, LPARAM(&item));
  SetText(row, kDesktopColumn,
          d == PL_GLOBAL_DESKTOP ? "Global" : d == PL_STARTUP_SLOT ? "Hidden" : std::to_string(unsigned(d) + 1));
  SetText(row, kWindowsColumn, "0");
  if (row == 0) SetWindowTextA(hwnd(), "Plurana AutoStartup - Scanning...");
  // status_[row] starts as Scanning, so passing AS_SCANNING only sets the text. A final status,
  // e.g. a bad shortcut, finishes the row at once.
  SetStatus(row, status);
  // Each new row shows the dialog, unless failures only were asked for or the user has closed it.
  if (!onlyOnFailure_ && !closed_) ShowWindow(hwnd(), SW_SHOW);
  return row;
}

void CPLAutoStartupMonitor::SetCommand(int row, const std::string& file, const std::string& arguments) {
  if (!hwnd() || row < 0 || row >= int(status_.size())) return;
  int image = 0;
  HICON small = nullptr;
  // Takes the first small icon of the file; a file without one keeps image 0.
  if (ExtractIconExA(file.c_str(), 0, nullptr, &small, 1) > 0 && small) {
    // Beyond kMaxImages, or when adding fails, the row uses image 0.
    if (ImageList_GetImageCount(images_) < kMaxImages) image = ImageList_AddIcon(images_, small);
    DestroyIcon(small);
    if (image < 0) image = 0;
  }
  const std::string text = file + " " + arguments;
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  item.pszText = const_cast<char*>(text.c_str());
  item.iImage = image;
  SendMessageA(list_, LVM_SETITEMA, 0, LPARAM(&item));
}

void CPLAutoStartupMonitor::SetWindowCount(int row, unsigned count) {
  if (hwnd() && row >= 0 && row < int(status_.size())) SetText(row, kWindowsColumn, std::to_string(count));
}

void CPLAutoStartupMonitor::SetStatus(int row, int status) {
  if (!hwnd() || row < 0 || row >= int(status_.size()) || !ValidStatus(status)) return;
  pldLog(4, "Entered CPLAutoStartupMonitor::SetStatus(%d, %d)", row, status);
  // A row reaches exactly one final status; a late report for a finished row changes nothing.
  if (status_[row] != AS_SCANNING) return;
  status_[row] = status;
  SetText(row, kStatusColumn, kStatus[status].text);
  const bool failure = IsFailure(status);
  if (failure) {
    ++failed_;
    const WarningKind kind = KindOf(status);
    // One warning per kind in a run: the set insert fails for a kind already raised, and a
    // silenced flag raises none.
    if (warnings_.*kind.flag && warnedKinds_.insert(kind.value).second) {
      pending_.push_back({status, ApplicationText(row)});
      // Shown later from the message loop, so the caller is not held by a modal box.
      PostMessageA(hwnd(), kShowWarnings, 0, 0);
    }
  }
  // done_ counts rows that reached a final status; the check above lets that happen once per row.
  if (status != AS_SCANNING) ++done_;
  // Every row is final, e.g. 3 rows with done_ at 3.
  if (status != AS_SCANNING && done_ == int(status_.size())) {
    if (IsWindowVisible(hwnd())) SetForegroundWindow(hwnd());
    if (failed_) {
      SetDlgItemTextA(hwnd(), IDC_AS_MESSAGE,
                      "Some applications failed to start. Double click an application for further details or press "
                      "the Close button to continue.");
      SetWindowTextA(hwnd(), "Plurana AutoStartup - Complete (Failures)");
    } else {
      // Without failures, the dialog closes itself after kCloseDelayMs.
      SetTimer(hwnd(), kCloseTimer, kCloseDelayMs, nullptr);
      SetDlgItemTextA(hwnd(), IDC_AS_MESSAGE,
                      "All applications completed sucessfully, this window will automatically close after a 5 "
                      "second delay.");
      SetWindowTextA(hwnd(), "Plurana AutoStartup - Complete");
    }
  }
  // A failure shows the dialog even in failures-only mode, unless the user has already closed it.
  if (!closed_ && failure) ShowWindow(hwnd(), SW_SHOW);
}

std::string CPLAutoStartupMonitor::ApplicationText(int row) const {
  // Holds up to 1023 characters of the Application column; the buffer stays zeroed when nothing is
  // returned.
  char text[1024] = {};
  LVITEMA item{};
  item.iSubItem = kApplicationColumn;
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  SendMessageA(list_, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
  return text;
}

void CPLAutoStartupMonitor::Close() {
  KillTimer(hwnd(), kCloseTimer);
  // The check box becomes the setting: ticked means the monitor appears only for failures, and the
  // choice is written back through enableMonitor_.
  onlyOnFailure_ = IsDlgButtonChecked(hwnd(), IDC_AS_ONLY_FAILURES) == BST_CHECKED;
  enableMonitor_ = !onlyOnFailure_;
  // Hidden, not destroyed: later reports still update the rows, but closed_ keeps AddRow and
  // SetStatus from showing it again.
  ShowWindow(hwnd(), SW_HIDE);
  closed_ = true;
  pldLog(3, "CPLAutoStartupMonitor::Close: EnableAutoStartupMonitor=%d", int(enableMonitor_));
}

void CPLAutoStartupMonitor::OnDoubleClick() {
  POINT cursor{};
  // The row is found from the cursor position, mapped into the list's client area.
  GetCursorPos(&cursor);
  ScreenToClient(list_, &cursor);
  pldLog(4, "Entered CPLAutoStartupMonitor::OnDoubleClick(%ld, %ld)", long(cursor.x), long(cursor.y));
  const int rows = int(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows && row < int(status_.size()); ++row) {
    RECT r{};
    // LVM_GETITEMRECT takes the kind of rectangle in left; LVIR_BOUNDS is the whole row.
    r.left = LVIR_BOUNDS;
    if (SendMessageA(list_, LVM_GETITEMRECT, WPARAM(row), LPARAM(&r)) && PtInRect(&r, cursor)) {
      // A double-click only explains: it gives no application name and no opt-out box.
      Explain(status_[row], std::string(), nullptr, nullptr);
      return;
    }
  }
}

void CPLAutoStartupMonitor::Explain(int status, const std::string& application, bool* silence,
                                    const char* warningValue) {
  // Only one box at a time; while one is open, further calls return at once.
  if (!ValidStatus(status) || openBox_) return;
  const StatusInfo& info = kStatus[status];
  TcxMsgBox box(hwnd());
  box.m_title = info.caption;
  box.SetWindowIcon(windowIcon_);
  box.SetIcon(info.icon == MB_ICONINFORMATION ? IDI_ASTERISK : IDI_EXCLAMATION);
  std::string text = application.empty() ? info.explanation : application + "\n\n" + info.explanation;
  box.SetText(text.c_str());
  box.AddButton("OK", TcxMsgBox::Default | TcxMsgBox::Escape);
  if (silence) box.AddCheckBox("Do not show this message again");
  // Set around the modal loop so EndOpenBox can reach the box. Messages are still handled
  // meanwhile, including posted warnings, which wait because of this pointer.
  openBox_ = &box;
  box.DoModal();
  openBox_ = nullptr;
  // Ticking the box clears the shared flag and writes 0 to its registry value, so the warning
  // stays off in later runs.
  if (silence && box.GetCheckBox(0)) {
    *silence = false;
    CReg warnings(PL_REG_WARNINGS);
    warnings.WriteDword(warningValue, 0);
  }
}

void CPLAutoStartupMonitor::ShowPendingWarnings() {
  // Stops while a box is open; the loop in the outer call goes on once that box returns.
  while (!openBox_ && !pending_.empty()) {
    Warning warning = pending_.front();
    pending_.pop_front();
    const WarningKind kind = KindOf(warning.status);
    // A kind silenced since it was queued is dropped.
    if (!(warnings_.*kind.flag)) continue;
    pldLog(3, "CPLAutoStartupMonitor: Warning %s for %s", kind.value, warning.application.c_str());
    Explain(warning.status, warning.application, &(warnings_.*kind.flag), kind.value);
  }
}

bool CPLAutoStartupMonitor::EndOpenBox() {
  if (!openBox_ || !openBox_->hwnd()) return false;
  // Queued warnings are dropped, so none opens after the box closes.
  pending_.clear();
  // Posted rather than sent, so the box closes once control returns to its own message loop.
  PostMessageA(openBox_->hwnd(), WM_CLOSE, 0, 0);
  return true;
}

BOOL CPLAutoStartupMonitor::OnCommand(WORD id, WORD, HWND) {
  if (id == IDOK || id == IDCANCEL) {
    Close();
    return TRUE;
  }
  return FALSE;
}

INT_PTR CPLAutoStartupMonitor::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      // Every timer message is taken here, but only the close timer acts.
      if (wp == kCloseTimer) Close();
      return TRUE;
    case WM_CLOSE:
      // The caption's close button hides the dialog like the buttons do; it is not destroyed here.
      Close();
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lp);
      if (header && header->idFrom == IDC_AS_LIST && header->code == NM_DBLCLK) OnDoubleClick();
      return TRUE;
    }
    case kShowWarnings:
      ShowPendingWarnings();
      return TRUE;
  }
  return CDialog::OnMessage(msg, wp, lp);
}
