#include "WindowQuery.h"
#include <algorithm>
#include "DeskModel.h"
#include "SehGuard.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

// ---- The hooks library ---------------------------------------------------------------------------

bool CHooksChannel::Hooking() { return plhHooking() != FALSE; }
UINT CHooksChannel::Message() { return plhGetPLMessage(); }

void CHooksChannel::ClearReply() {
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
  return std::string(buffer, strnlen(buffer, sizeof(buffer)));
}

// ---- Queries ------------------------------------------------------------------------------------

CWindowQuery::CWindowQuery(IHooksChannel& channel, const DWORD& windowTimeout, const int& platform)
    : channel_(channel), windowTimeout_(windowTimeout), platform_(platform) {}

DWORD CWindowQuery::WaitLimit() const { return std::max<DWORD>(200, windowTimeout_ * 30); }

bool CWindowQuery::GetWindowModule(HWND w, std::string& text) {
  return Query({PL_REQ_MODULE, "GetWindowModule", &modules_}, w, text);
}

bool CWindowQuery::GetWindowCommandLine(HWND w, std::string& text) {
  pldLog(5, "CPLMain::GetWindowCommandLine(0x%08x)", unsigned(UINT_PTR(w)));
  std::string cls = CDeskModel::ClassName(w);
  if (cls == "tty" || cls == "ConsoleWindowClass") {
    text = (platform_ == 1 || platform_ == 2) ? "command.exe" : "cmd.exe";
    pldLog(4, "Leaving CPLMain::GetWindowCommandLine=TRUE (%s)", text.c_str());
    return true;
  }
  return Query({PL_REQ_COMMAND_LINE, "GetWindowCommandLine", &commandLines_}, w, text);
}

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
    DWORD tid = IsWindow(w) ? GetWindowThreadProcessId(w, &pid) : 0;
    if (!tid) {
      pldLog(4, "Leaving CPLMain::%s=FALSE (Invalid window)", kind.name);
      return false;
    }
    if (FindCached(*kind.cache, w, pid, tid, text)) return true;
    if (!channel_.Hooking()) {
      pldLog(3, "CPLMain::%s: Can't %s; hooks not started", kind.name, kind.name);
      return false;
    }
    if (!event_) event_.reset(CreateEventA(nullptr, TRUE, FALSE, PL_EVENT_MESSAGE_COMPLETION));
    if (!event_) {
      pldLog(1, "CPLMain::%s: No MessageCompletionEvent, error=%d", kind.name, int(GetLastError()));
      return false;
    }
    channel_.ClearReply();
    ResetEvent(event_.get());
    channel_.ClearText(kind.request);
    PostMessageA(w, channel_.Message(), kind.request, 0);
    if (WaitForSingleObject(event_.get(), WaitLimit()) != WAIT_OBJECT_0) {
      pldLog(1, "CPLMain::%s: Timeout waiting for reply", kind.name);
      return false;
    }
    ResetEvent(event_.get());
    text = channel_.TakeText(kind.request);
    kind.cache->push_back({w, pid, tid, text});
    return true;
  });
}
