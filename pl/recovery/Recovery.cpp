#include "Recovery.h"
#include <algorithm>
#include "PLWindowFailure.h"
#include "Reg.h"
#include "SehGuard.h"
#include "framework/Window.h"
#include "plDebug.h"
#include "plWire.h"

namespace {
constexpr DWORD kMaxRecords = 4096;  // a damaged count must not make the start run for ever
constexpr DWORD kPollMs = 100;
// Threads still busy after this are judged as they stand (a hung one answers at once).
constexpr DWORD kFlushMs = 5000;
}  // namespace

CRecovery::CRecovery(CDeskModel& model, Settings& settings, const CWindow& main, IUserPrompt& prompt,
                     IPasswordCheck& passwords, HICON icon)
    : model_(model), settings_(settings), main_(main), prompt_(prompt), passwords_(passwords), icon_(icon) {}

// ---- Recovery at start-up -----------------------------------------------------------------------

std::vector<CRecovery::Entry> CRecovery::ReadRecord(int slot) {
  std::vector<Entry> entries;
  CReg reg(CDeskModel::RecoveryKey(slot).c_str());
  DWORD count = 0;
  reg.ReadDword("Windows", count);
  for (DWORD k = 0; k < count && k < kMaxRecords; ++k) {
    char handleName[32], className[40];
    CDeskModel::RecoveryEntryNames(k, handleName, className);
    DWORD handle = 0;
    std::string cls;
    reg.ReadDword(handleName, handle);
    reg.ReadString(className, cls);
    entries.push_back({reinterpret_cast<HWND>(UINT_PTR(handle)), cls});
  }
  return entries;
}

bool CRecovery::Recoverable(const Entry& e) const {
  if (!e.window || !IsWindow(e.window) || IsWindowVisible(e.window)) return false;
  if (!GetPropA(e.window, PL_PROP_DESKTOP_MAP)) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(e.window, &pid);
  if (pid == GetCurrentProcessId()) return false;
  return CDeskModel::ClassName(e.window) == e.windowClass;  // a reused handle is left alone
}

bool CRecovery::AskPassword(int slot) {
  if (!CDeskModel::ValidDesktop(slot) || settings_.desktops[slot].password.empty()) return true;
  char text[512], caption[64];
  wsprintfA(text,
            "Plurana has detected recoverable\nwindows on Desktop %d. Desktop %d is\npassword protected. You can "
            "enter the\npassword for Desktop %d now to recover\nthese windows.\n",
            slot + 1, slot + 1, slot + 1);
  wsprintfA(caption, "Recoverable Windows on Desktop %d", slot + 1);
  prompt_.Ask(text, caption, MB_OK | MB_ICONEXCLAMATION);
  return passwords_.VerifyDesktopPassword(slot);
}

// Returns false when the slot's password was refused (its record stays).
bool CRecovery::RecoverSlot(int slot, const std::vector<Entry>& entries) {
  if (entries.empty()) return true;
  pldLog(3, "CPLMain::Recovery: %u recoverable windows on desktop %u", unsigned(entries.size()), unsigned(slot));
  bool first = true;
  for (const Entry& e : entries) {
    if (!Recoverable(e)) {
      if (e.window && IsWindow(e.window) && IsWindowVisible(e.window))
        pldLog(3, "CPLMain::Recovery: Recorded window %X is on show", unsigned(UINT_PTR(e.window)));
      continue;
    }
    if (first && !AskPassword(slot)) {
      for (const Entry& k : entries)
        if (Recoverable(k))
          model_.HoldWindow(slot, k.window, DWORD(reinterpret_cast<UINT_PTR>(GetPropA(k.window, PL_PROP_DESKTOP_MAP))));
      return false;
    }
    first = false;
    CDeskModel::RemoveWindowProperties(e.window);
    // The start-up desktop, the global and start-up slots and desktops no longer in use get their
    // windows back at once; the other desktops in use get them back when they are entered.
    if (slot == 0 || slot >= model_.Count()) {
      pldLog(3, "CPLMain::Recovery: Showing recovered window %X", unsigned(UINT_PTR(e.window)));
      ShowWindowAsync(e.window, SW_SHOW);
    } else {
      model_.AddWindowToDesktop(e.window, slot);
    }
  }
  return true;
}

// A run that ended abruptly may have left show and hide commands on their way to its windows; a
// window judged visible now and hidden by such a command a moment later would be hidden without a
// record. A thread handles the messages sent to it in the order they came, so one answered message
// per thread means it has carried out every command sent before.
void CRecovery::FlushRecordedThreads(const std::vector<std::vector<Entry>>& records) {
  std::vector<DWORD> threads;
  unsigned answered = 0;
  const DWORD start = GetTickCount();
  for (const std::vector<Entry>& record : records) {
    for (const Entry& e : record) {
      const DWORD thread = e.window ? GetWindowThreadProcessId(e.window, nullptr) : 0;  // 0: no window
      if (!thread || std::find(threads.begin(), threads.end(), thread) != threads.end()) continue;
      threads.push_back(thread);
      const DWORD spent = GetTickCount() - start;
      DWORD_PTR ignored = 0;
      if (spent < kFlushMs &&
          SendMessageTimeoutA(e.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kFlushMs - spent, &ignored))
        ++answered;
    }
  }
  pldLog(3, "CPLMain::Recovery: %u of %u threads of recorded windows answered in %lu ms", answered,
         unsigned(threads.size()), GetTickCount() - start);
}

void CRecovery::Recovery() {
  pldLog(4, "Entered CPLMain::Recovery");
  PL_GUARD_VOID([&] {
    std::vector<std::vector<Entry>> records;
    for (int slot = 0; slot < PL_DESKTOP_SLOTS; ++slot) records.push_back(ReadRecord(slot));
    FlushRecordedThreads(records);
    for (int slot = 0; slot < PL_DESKTOP_SLOTS; ++slot) {
      if (!RecoverSlot(slot, records[slot])) continue;
      // The record is written afresh from what the slot holds now.
      model_.DeleteRecoveryRecord(slot);
      if (model_.GetWindowCount(slot) > 0) model_.WriteRecoveryRecord(slot);
    }
  });
  pldLog(4, "Leaving CPLMain::Recovery");
}

// ---- Waiting for a window -----------------------------------------------------------------------

std::string CRecovery::FailureMessage(HWND w) {
  char title[1025] = {};
  GetWindowTextA(w, title, sizeof(title));
  if (title[0]) return std::string("No response from window \"") + title + "\".";
  std::string cls = CDeskModel::ClassName(w);
  if (!cls.empty()) return "No response from window \"<<" + cls + ">>\".";
  return "No response from untitled window.";
}

void CRecovery::TerminateOwner(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HANDLE process = pid && pid != GetCurrentProcessId() ? OpenProcess(PROCESS_TERMINATE, FALSE, pid) : nullptr;
  bool ended = process && TerminateProcess(process, 0);
  if (process) CloseHandle(process);
  if (!ended) prompt_.Ask("Failed to terminate process.", "Termination failure", MB_OK | MB_ICONHAND);
}

bool CRecovery::WaitForWindow(HWND w, DWORD limitMs, bool askUser) {
  pldLog(4, "Entered CPLMain::WaitForWindow(%X, %lu, %d)", unsigned(UINT_PTR(w)), limitMs, int(askUser));
  if (!w || !IsWindow(w)) {
    pldLog(4, "Leaving CPLMain::WaitForWindow (FAIL (%X is not a window))", unsigned(UINT_PTR(w)));
    return false;
  }
  if (limitMs == 0) limitMs = settings_.global.windowTimeout * 1000;
  return PL_GUARD(false, [&]() -> bool {
    DWORD waited = 0;
    for (;;) {
      DWORD start = GetTickCount();
      DWORD_PTR ignored = 0;
      if (SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kPollMs, &ignored)) {
        RemovePropA(w, PL_PROP_IGNORED);
        pldLog(4, "Leaving CPLMain::WaitForWindow=TRUE");
        return true;
      }
      // A hung window makes the call return at once: the poll still takes its 100 ms.
      DWORD spent = GetTickCount() - start;
      if (spent < kPollMs) Sleep(kPollMs - spent);
      waited += kPollMs;
      if (!IsWindow(w)) {
        pldLog(4, "Leaving CPLMain::WaitForWindow (FAIL (Window became invalid))");
        return false;
      }
      if (waited < limitMs) continue;
      if (GetPropA(w, PL_PROP_IGNORED) || !askUser) {
        pldLog(4, "Leaving CPLMain::WaitForWindow=FALSE (Window not responding)");
        return false;
      }
      CPLWindowFailure dialog(w, FailureMessage(w), icon_);
      switch (dialog.Ask(main_.hwnd())) {
        case CPLWindowFailure::Wait:
          waited = 0;
          continue;
        case CPLWindowFailure::Ignore:
          SetPropA(w, PL_PROP_IGNORED, HANDLE(1));
          return false;
        case CPLWindowFailure::Terminate:
          TerminateOwner(w);
          return false;
      }
    }
  });
}
