/*
 * Serves the queue shared with the sending thread. Send appends a request under the lock, then
 * either wakes the running thread or starts one. That thread, or the caller when no thread can
 * start, empties the queue through CarryAll with one Shell_NotifyIcon call per request, and sets
 * idle once nothing is left. The running flag is read and changed only under the lock, so at most
 * one thread serves the queue.
 */
#include "TraySender.h"
#include "SehGuard.h"
#include "plDebug.h"

namespace {
constexpr DWORD kDrainAtExitMs = 2000;
constexpr DWORD kIdleEndMs = 1000;         // the thread ends after this long without a request
constexpr SIZE_T kStackBytes = 64 * 1024;  // it only packs and sends the requests
}  // namespace

CTraySender::CTraySender() : queue_(std::make_shared<Queue>()) {
  queue_->wake.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  queue_->idle.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
}

CTraySender::~CTraySender() { Drain(kDrainAtExitMs); }

void CTraySender::CarryAll(Queue& q) {
  for (;;) {
    Request r{};
    {
      CLockGuard guard(q.lock);
      if (q.requests.empty()) {
        SetEvent(q.idle.get());
        return;
      }
      // The request leaves the queue under the lock, but the shell is called outside it, so Send
      // can keep queuing during a slow call; r and its icon are destroyed only after the call.
      r = std::move(q.requests.front());
      q.requests.pop_front();
    }
    // A fault in one call is caught and logged, and the loop goes on with the next request.
    PL_GUARD_VOID([&] {
      BOOL ok = Shell_NotifyIconA(r.action, &r.data);
      pldLog(5, "CPLMain: Shell_NotifyIcon(%lu, %u)=%d", r.action, r.data.uID, ok);
    });
  }
}

void CTraySender::Send(DWORD action, const NOTIFYICONDATAA& data, UniqueIcon icon) {
  Request r{action, data, std::move(icon)};
  if (r.icon) r.data.hIcon = r.icon.get();
  bool start = false;
  {
    CLockGuard guard(queue_->lock);
    queue_->requests.push_back(std::move(r));
    if (queue_->idle) ResetEvent(queue_->idle.get());
    // Only the caller that finds running false starts a thread; every later caller just signals
    // wake.
    start = !queue_->running;
    queue_->running = true;
  }
  if (!start) {
    SetEvent(queue_->wake.get());
    return;
  }
  // The thread holds its own reference to the queue.
  auto* shared = new std::shared_ptr<Queue>(queue_);
  HANDLE thread = queue_->wake && queue_->idle
                      ? CreateThread(nullptr, kStackBytes, &ThreadProc, shared, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                      : nullptr;
  if (thread) {
    CloseHandle(thread);
    return;
  }
  delete shared;
  pldLog(1, "CTraySender: Failed to start the thread, error=%d", int(GetLastError()));
  {
    CLockGuard guard(queue_->lock);
    queue_->running = false;
  }
  CarryAll(*queue_);
}

bool CTraySender::Drain(DWORD timeoutMs) {
  return !queue_->idle || WaitForSingleObject(queue_->idle.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI CTraySender::ThreadProc(void* param) {
  std::unique_ptr<std::shared_ptr<Queue>> owner(static_cast<std::shared_ptr<Queue>*>(param));
  Queue& q = **owner;
  for (;;) {
    CarryAll(q);
    DWORD waited = WaitForSingleObject(q.wake.get(), kIdleEndMs);
    CLockGuard guard(q.lock);
    // Checked under the lock Send uses: a request queued before this point is seen here, and one
    // queued after finds running false and starts a new thread. A wake with an empty queue just
    // loops.
    if (q.requests.empty() && waited != WAIT_OBJECT_0) {
      q.running = false;
      return 0;
    }
  }
}
