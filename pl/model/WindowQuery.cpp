/*
 * Implements both sides of a cross-process query: CHooksChannel wraps the hooks library's exports,
 * and IHooksChannel::Ask posts a numbered registered message to the target window and waits on the
 * completion event for the answer with that number. CWindowQuery::Query ties them together. It
 * checks the window, then looks in a per-kind cache keyed by window, process and thread. Only on a
 * miss does it clear the shared reply and text, ask, copy the text out and cache it. Console
 * windows get a fixed command line without asking.
 */
#include "WindowQuery.h"
#include <algorithm>
#include "DeskModel.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

// ---- The hooks library ---------------------------------------------------------------------------

bool CHooksChannel::Hooking() { return plhHooking() != FALSE; }
// The library is loaded into a process at its first message after the hooks are set, so a process
// not in its table may still answer (the request itself loads it). Only a 64-bit process, beside
// this 32-bit one on 64-bit Windows, can never have it.
bool CHooksChannel::Reaches(DWORD pid) {
  // A process the library already sits in can answer at once; the WOW64 checks below run only for
  // processes it has not reached yet.
  if (plhLoadedIn(pid)) return true;
  BOOL selfWow64 = FALSE, otherWow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &selfWow64) || !selfWow64) return true;  // 32-bit Windows
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  // When the other process can't be opened or queried, the request is still tried; Ask's wait
  // limit bounds what that costs.
  if (!process || !IsWow64Process(process.get(), &otherWow64)) return true;
  // With this process under WOW64, the other one running under WOW64 as well means it is 32-bit;
  // false means a 64-bit process.
  return otherWow64 != FALSE;
}
UINT CHooksChannel::Message() { return plhGetPLMessage(); }
LONG CHooksChannel::Answered() { return plhAnsweredRequest(); }

void CHooksChannel::ClearReply() {
  // Only the first DWORD, the reply word, is zeroed; a null block is skipped.
  if (auto* block = static_cast<DWORD*>(plhGetMemoryBlock())) *block = 0;
}

void CHooksChannel::ClearText(UINT request) {
  if (request == PL_REQ_MODULE)
    plhClearModule();
  else
    plhClearCommandLine();
}

std::string CHooksChannel::TakeText(UINT request) {
  char buffer[PLH_PATH_SIZE] = {};
  if (request == PL_REQ_MODULE)
    plhGetModule(buffer, sizeof(buffer));
  else
    plhGetCommandLine(buffer, sizeof(buffer));
  // strnlen caps the length at the buffer size, so a text that filled the buffer without a
  // terminator still gives a bounded string.
  return std::string(buffer, strnlen(buffer, sizeof(buffer)));
}

IHooksChannel::Outcome IHooksChannel::Ask(HWND w, UINT request, DWORD limitMs) {
  DWORD pid = 0;
  if (!w || !GetWindowThreadProcessId(w, &pid) || !pid) return Outcome::NoAnswer;
  if (!Hooking()) return Outcome::NoHooks;
  if (!Reaches(pid)) return Outcome::Unreachable;
  // The manual-reset event is opened by name once and kept; if that fails it stays empty, and
  // every later call tries again.
  if (!event_) event_.reset(CreateEventA(nullptr, TRUE, FALSE, PL_EVENT_MESSAGE_COMPLETION));
  if (!event_) {
    pldLog(1, "IHooksChannel::Ask: No MessageCompletionEvent, error=%d", int(GetLastError()));
    return Outcome::NoHooks;
  }
  static LONG s_last = 0;  // requests are asked from the UI thread only
  // Request numbers stay above zero: any non-positive value after the increment restarts the count
  // at 1.
  if (++s_last <= 0) s_last = 1;
  const LONG number = s_last;
  // Reset before posting, so a signal left over from an earlier answer can't end this wait at
  // once.
  ResetEvent(event_.get());
  if (!PostMessageA(w, Message(), request, LPARAM(number))) return Outcome::NoAnswer;
  const DWORD start = GetTickCount();
  for (;;) {
    // The unsigned subtraction survives GetTickCount wrapping. Each pass waits only the time left,
    // e.g. with a limit of 200 and 150 already spent it waits 50 more.
    const DWORD waited = GetTickCount() - start;
    if (waited >= limitMs || WaitForSingleObject(event_.get(), limitMs - waited) != WAIT_OBJECT_0)
      return Outcome::NoAnswer;
    // Reset after each wake, so the next pass needs a fresh signal.
    ResetEvent(event_.get());
    const LONG answered = Answered();
    if (answered == number) return Outcome::Answered;
    // An answer to an older, given-up request also signals the event; it is logged and the loop
    // waits out the rest of the limit.
    pldLog(3, "IHooksChannel::Ask: Dropped an answer to request %ld while waiting for request %ld", answered, number);
  }
}

const char* IHooksChannel::Describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::Answered: return "answered";
    case Outcome::NoHooks: return "hooks not started";
    case Outcome::Unreachable: return "the hooks do not run in the window's process";
    case Outcome::NoAnswer: break;
  }
  return "no answer";
}

// ---- Queries ------------------------------------------------------------------------------------

CWindowQuery::CWindowQuery(IHooksChannel& channel, const DWORD& windowTimeout, const int& platform)
    : channel_(channel), windowTimeout_(windowTimeout), platform_(platform) {}

DWORD CWindowQuery::WaitLimit() const { return IHooksChannel::AnswerLimit(windowTimeout_); }

bool CWindowQuery::GetWindowModule(HWND w, std::string& text) {
  return Query({PL_REQ_MODULE, "GetWindowModule", &modules_}, w, text);
}

bool CWindowQuery::GetWindowCommandLine(HWND w, std::string& text) {
  pldLog(5, "CPLMain::GetWindowCommandLine(0x%08x)", unsigned(UINT_PTR(w)));
  std::string cls = CDeskModel::ClassName(w);
  if (cls == "tty" || cls == "ConsoleWindowClass") {
    // Console windows are named without asking their process: platform values 1 and 2 give
    // command.exe, any other gives cmd.exe.
    text = (platform_ == 1 || platform_ == 2) ? "command.exe" : "cmd.exe";
    pldLog(4, "Leaving CPLMain::GetWindowCommandLine=TRUE (%s)", text.c_str());
    return true;
  }
  return Query({PL_REQ_COMMAND_LINE, "GetWindowCommandLine", &commandLines_}, w, text);
}

// One pass both prunes and looks up. Entries for dead windows are removed, and so are entries for
// w whose process or thread no longer match (a reused handle). The first entry left for w gives
// the text.
bool CWindowQuery::FindCached(std::vector<Entry>& cache, HWND w, DWORD pid, DWORD tid, std::string& text) {
  bool found = false;
  for (auto it = cache.begin(); it != cache.end();) {
    if (!IsWindow(it->window) || (it->window == w && (it->processId != pid || it->threadId != tid))) {
      it = cache.erase(it);  // dead, or the handle now belongs to another thread or process
      continue;
    }
    if (!found && it->window == w) {
      text = it->text;
      found = true;
    }
    ++it;
  }
  return found;
}

bool CWindowQuery::Query(const Kind& kind, HWND w, std::string& text) {
  return PL_GUARD(false, [&]() -> bool {
    if (kind.request == PL_REQ_MODULE) pldLog(5, "CPLMain::%s(0x%08x)", kind.name, unsigned(UINT_PTR(w)));
    DWORD pid = 0;
    // The thread and process ids key the cache; a tid of 0 means the window is gone.
    DWORD tid = IsWindow(w) ? GetWindowThreadProcessId(w, &pid) : 0;
    if (!tid) {
      pldLog(4, "Leaving CPLMain::%s=FALSE (Invalid window)", kind.name);
      return false;
    }
    if (FindCached(*kind.cache, w, pid, tid, text)) return true;
    // Both the reply word and the text slot are cleared before asking, so what TakeText reads
    // after an answer comes from this request.
    channel_.ClearReply();
    channel_.ClearText(kind.request);
    const IHooksChannel::Outcome outcome = channel_.Ask(w, kind.request, WaitLimit());
    if (outcome != IHooksChannel::Outcome::Answered) {
      // A timeout is logged at level 1, hooks that are absent or unreachable at level 3.
      pldLog(outcome == IHooksChannel::Outcome::NoAnswer ? 1 : 3, "CPLMain::%s: Can't %s; %s", kind.name, kind.name,
             IHooksChannel::Describe(outcome));
      return false;
    }
    text = channel_.TakeText(kind.request);
    // Only answered texts are cached; a failure is asked again on the next call.
    kind.cache->push_back({w, pid, tid, text});
    return true;
  });
}
