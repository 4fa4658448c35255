#include "Worker.h"
#include <exception>
#include "../SehGuard.h"
#include "../plDebug.h"

bool CWorker::Start(std::function<void()> job) {
  if (!job || Running()) return false;
  Join(INFINITE);  // a finished thread's handle
  job_ = std::move(job);
  thread_.reset(CreateThread(nullptr, 0, &CWorker::ThreadProc, this, 0, nullptr));
  if (!thread_) {
    pldLog(1, "CWorker: CreateThread failed, error=%lu", GetLastError());
    job_ = nullptr;
    return false;
  }
  return true;
}

bool CWorker::Running() const { return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT; }

bool CWorker::Join(DWORD timeoutMs) {
  if (!thread_) return true;
  if (WaitForSingleObject(thread_.get(), timeoutMs) != WAIT_OBJECT_0) return false;
  thread_.reset();
  job_ = nullptr;
  return true;
}

DWORD WINAPI CWorker::ThreadProc(void* self) {
  auto* worker = static_cast<CWorker*>(self);
  PL_GUARD_VOID([&] {
    try {
      worker->job_();
    } catch (const std::exception& e) {
      pldLog(1, "CWorker: exception in a job: %s", e.what());
    } catch (...) {
      pldLog(1, "CWorker: unknown exception in a job");
    }
  });
  return 0;
}
