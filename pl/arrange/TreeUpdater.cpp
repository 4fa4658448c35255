/*
 * Runs one polling thread per updater. The thread waits up to the interval for a stop or a pause,
 * runs the work after each wait, and parks between a pause and a resume. The UI thread drives it
 * through Create, Start, Pause, ResumeThread and Stop, which lock_ serialises, while both threads
 * read and write state_ with interlocked calls. Each event is cleared by the side that consumed
 * it: pause_ and resume_ by the thread, pauseAck_ by Pause.
 */
#include "TreeUpdater.h"
#include "SehGuard.h"
#include "plDebug.h"

namespace {
constexpr DWORD kAnswerMs = 5000;
// Manual-reset and unsignalled, so Interrupted can look at pause_ or stop_ without clearing them,
// and the thread's own wait still sees them afterwards.
HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }
}  // namespace

// The events live as long as the object, not the thread: a stop that comes before the thread ever
// ran finds them, and the thread ends at once instead of being terminated.
CPLTreeUpdater::CPLTreeUpdater(unsigned type, DWORD intervalMs, std::function<void(unsigned)> work)
    : type_(type), interval_(intervalMs), work_(std::move(work)),
      stop_(NewEvent()), pause_(NewEvent()), pauseAck_(NewEvent()), resume_(NewEvent()) {}

// The thread is ended before the events and work_ it uses are destroyed.
CPLTreeUpdater::~CPLTreeUpdater() { Stop(); }

bool CPLTreeUpdater::Create() {
  // A second Create is refused. The thread starts suspended, so no work runs before Start.
  if (thread_) return false;
  thread_.reset(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr));
  return bool(thread_);
}

bool CPLTreeUpdater::Start() {
  CLockGuard guard(lock_);
  if (!thread_ || started_) return false;
  started_ = true;
  return ::ResumeThread(thread_.get()) != DWORD(-1);
}

DWORD WINAPI CPLTreeUpdater::ThreadProc(void* self) {
  PL_GUARD_VOID([&] { static_cast<CPLTreeUpdater*>(self)->Body(); });
  return 0;
}

void CPLTreeUpdater::Body() {
  pldLog(3, "CPLTreeUpdater::InitInstance");
  // A stop that came first keeps its state: the stop event ends the loop straight away.
  InterlockedCompareExchange(&state_, Running, Constructed);
  // Stop is listed first: when both events are set the wait reports the lowest index, so a stop
  // wins over a pause.
  const HANDLE runWait[2] = {stop_.get(), pause_.get()};
  const HANDLE pauseWait[2] = {stop_.get(), resume_.get()};
  for (;;) {
    pldLog(3, "CPLTreeUpdater::InitInstance: Update type %u: Polling for notifications", type_);
    DWORD got = WaitForMultipleObjects(2, runWait, FALSE, interval_);
    if (got == WAIT_OBJECT_0) {
      pldLog(3, "CPLTreeUpdater::InitInstance: Updater thread type %u stopped in RUN state", type_);
      return;
    }
    if (got == WAIT_OBJECT_0 + 1) {
      // Clearing pause_ before acknowledging lets a later Pause set it again.
      ResetEvent(pause_.get());
      pldLog(3, "CPLTreeUpdater::InitInstance: Updater thread type %u paused", type_);
      SetEvent(pauseAck_.get());
      // Any result other than resume_, whether a stop or a failed wait, ends the thread.
      if (WaitForMultipleObjects(2, pauseWait, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
        pldLog(3, "CPLTreeUpdater::InitInstance: Updater thread type %u stopped in PAUSE state", type_);
        return;
      }
      pldLog(3, "CPLTreeUpdater::InitInstance: Updater thread type %u resumed", type_);
      // After a resume the loop falls through to the work, so an update runs at once rather than
      // one interval later.
      ResetEvent(resume_.get());
    } else {
      pldLog(3, "CPLTreeUpdater::InitInstance: Update type %u: No notifications", type_);
    }
    pldLog(3, "CPLTreeUpdater::InitInstance: Beginning update type %u", type_);
    if (work_) work_(type_);
    pldLog(3, "CPLTreeUpdater::InitInstance: Update type %u complete", type_);
  }
}

bool CPLTreeUpdater::Interrupted() const {
  const HANDLE events[2] = {stop_.get(), pause_.get()};
  return WaitForMultipleObjects(2, events, FALSE, 0) != WAIT_TIMEOUT;
}

bool CPLTreeUpdater::Pause() {
  CLockGuard guard(lock_);
  // state_ stays Constructed until Body has begun, not just until Start, so Pause is refused until
  // then.
  switch (GetState()) {
    case Constructed: return false;
    case Stopped:
      pldLog(3, "CPLTreeUpdater::Pause: Pause cancelled for updater type %u - the thread has been stopped", type_);
      return false;
    default: break;
  }
  // Only the first pause signals and waits; nested ones only count.
  if (referers_ > 0) {
    pldLog(3, "CPLTreeUpdater::Pause: Updater thread type %u paused (%u referers)", type_, referers_ + 1);
  } else {
    InterlockedExchange(&state_, Paused);
    SetEvent(pause_.get());
    // On a timeout the pause still counts and pause_ stays set, so the thread parks at its next
    // wait.
    if (WaitForSingleObject(pauseAck_.get(), kAnswerMs) != WAIT_OBJECT_0)
      pldLog(3, "CPLTreeUpdater::Pause: Timeout whilst waiting for pause acknowledgement on updater type %u", type_);
    pldLog(3, "CPLTreeUpdater::Pause: Updater thread type %u paused", type_);
    // Cleared so that the next first Pause waits for a fresh acknowledgement.
    ResetEvent(pauseAck_.get());
  }
  ++referers_;
  return true;
}

bool CPLTreeUpdater::ResumeThread() {
  CLockGuard guard(lock_);
  switch (GetState()) {
    case Constructed: return false;
    case Stopped:
      pldLog(3, "CPLTreeUpdater::ResumeThread: Resume cancelled - the thread has been stopped");
      return false;
    default: break;
  }
  if (referers_ == 0) return false;  // no pause to undo
  // Example: after two Pause calls, the first ResumeThread lowers referers_ to 1 and the thread
  // stays parked; the second sets resume_.
  if (referers_ == 1) {
    referers_ = 0;
    InterlockedExchange(&state_, Running);
    pldLog(3, "CPLTreeUpdater::ResumeThread: Updater thread type %u resumed", type_);
    SetEvent(resume_.get());
  } else {
    pldLog(3, "CPLTreeUpdater::ResumeThread: Updater thread type %u resume pending on %u referers", type_, referers_);
    --referers_;
  }
  return true;
}

bool CPLTreeUpdater::Stop() {
  // Entered and left by hand because the forced path must leave the lock before it returns.
  lock_.Enter();
  // A repeated Stop, such as the destructor's after an explicit one, finds Stopped and returns
  // true without waiting.
  if (GetState() != Stopped) {
    InterlockedExchange(&state_, Stopped);
    SetEvent(stop_.get());
    if (thread_) {
      // A thread that was never let run would never see the event.
      if (!started_) {
        started_ = true;
        ::ResumeThread(thread_.get());
      }
      if (WaitForSingleObject(thread_.get(), kAnswerMs) != WAIT_OBJECT_0) {
        lock_.Leave();
        pldLog(3, "CPLTreeUpdater::Stop: Updater thread type %u failed to respond within 5 secs, terminating", type_);
        return TerminateThread(thread_.get(), 1) != FALSE;
      }
      pldLog(3, "CPLTreeUpdate::Stop: Updater thread type %u stopped", type_);
    }
  }
  lock_.Leave();
  return true;
}
