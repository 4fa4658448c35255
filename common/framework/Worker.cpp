/*
 * Runs one job per thread. Start stores the job and makes a thread whose procedure calls it under
 * the guard. Running polls the thread handle without waiting, and Join waits on it, then frees the
 * handle and the job.
 */
#include "Worker.h"
#include "../SehGuard.h"
#include "../plDebug.h"

bool CWorker::Start(std::function<void()> job) {
  if (!job || Running()) return false;
  // This cannot block, because Running was false, so any earlier thread has already ended; it only
  // frees that thread's handle.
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
  // On a timeout or a failed wait, the handle and job stay, so Running and a later Join still see
  // the thread.
  if (WaitForSingleObject(thread_.get(), timeoutMs) != WAIT_OBJECT_0) return false;
  thread_.reset();
  job_ = nullptr;
  return true;
}

DWORD WINAPI CWorker::ThreadProc(void* self) {
  auto* worker = static_cast<CWorker*>(self);
  PL_GUARD_VOID([&] { worker->job_(); });  // faults and C++ exceptions alike
  return 0;
}
