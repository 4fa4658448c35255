// Threads for work that must not block the UI thread: a lock with its scope guard, and a worker
// that runs one job on a thread of its own. A job hands its result to the UI thread with
// CWindow::PostToUi. Faults and C++ exceptions inside a job are caught and logged.
#pragma once
#include <windows.h>
#include <functional>
#include "Handles.h"

class CLock {
 public:
  CLock() { InitializeCriticalSection(&section_); }
  ~CLock() { DeleteCriticalSection(&section_); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;
  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class CLockGuard {
 public:
  explicit CLockGuard(CLock& lock) : lock_(lock) { lock_.Enter(); }
  ~CLockGuard() { lock_.Leave(); }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

 private:
  CLock& lock_;
};

class CWorker {
 public:
  CWorker() = default;
  ~CWorker() { Join(INFINITE); }
  CWorker(const CWorker&) = delete;
  CWorker& operator=(const CWorker&) = delete;

  // Starts job on a new thread; false when a job still runs or the thread could not be made.
  bool Start(std::function<void()> job);
  bool Running() const;
  // Waits up to timeoutMs for the job to end; true when it ended (or none was started).
  bool Join(DWORD timeoutMs);

 private:
  static DWORD WINAPI ThreadProc(void* self);
  std::function<void()> job_;
  UniqueHandle thread_;
};
