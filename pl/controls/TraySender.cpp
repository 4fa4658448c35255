#include "TraySender.h"
#include "SehGuard.h"
#include "plDebug.h"

namespace {
constexpr DWORD kDrainAtExitMs = 2000;
constexpr SIZE_T kStackBytes = 64 * 1024;  // the thread only packs and sends the requests
}

CTraySender::CTraySender() : queue_(std::make_shared<Queue>()) {
  queue_->wake.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  queue_->idle.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  if (!queue_->wake || !queue_->idle) return;
  // The thread holds its own reference to the queue.
  auto* shared = new std::shared_ptr<Queue>(queue_);
  thread_.reset(CreateThread(nullptr, kStackBytes, &ThreadProc, shared, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread_) {
    delete shared;
    pldLog(1, "CTraySender: Failed to start the thread, error=%d", int(GetLastError()));
  }
}

CTraySender::~CTraySender() {
  if (!thread_) return;
  Drain(kDrainAtExitMs);
  {
    CLockGuard guard(queue_->lock);
    queue_->stopping = true;
  }
  SetEvent(queue_->wake.get());
  WaitForSingleObject(thread_.get(), kDrainAtExitMs);
}

void CTraySender::Carry(const Request& r) {
  NOTIFYICONDATAA data = r.data;
  BOOL ok = Shell_NotifyIconA(r.action, &data);
  pldLog(5, "CPLMain: Shell_NotifyIcon(%lu, %u)=%d", r.action, data.uID, ok);
}

void CTraySender::Send(DWORD action, const NOTIFYICONDATAA& data, UniqueIcon icon) {
  Request r{action, data, std::move(icon)};
  r.data.hIcon = r.icon ? r.icon.get() : data.hIcon;
  if (!thread_) {
    PL_GUARD_VOID([&] { Carry(r); });
    return;
  }
  {
    CLockGuard guard(queue_->lock);
    queue_->requests.push_back(std::move(r));
    ResetEvent(queue_->idle.get());
  }
  SetEvent(queue_->wake.get());
}

bool CTraySender::Drain(DWORD timeoutMs) {
  return !thread_ || WaitForSingleObject(queue_->idle.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI CTraySender::ThreadProc(void* param) {
  std::unique_ptr<std::shared_ptr<Queue>> owner(static_cast<std::shared_ptr<Queue>*>(param));
  Queue& q = **owner;
  for (;;) {
    WaitForSingleObject(q.wake.get(), INFINITE);
    for (;;) {
      Request r{};
      {
        CLockGuard guard(q.lock);
        if (q.requests.empty()) {
          SetEvent(q.idle.get());
          if (q.stopping) return 0;
          break;
        }
        r = std::move(q.requests.front());
        q.requests.pop_front();
      }
      PL_GUARD_VOID([&] { Carry(r); });
    }
  }
}
