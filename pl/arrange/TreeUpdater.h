// CPLTreeUpdater: a background thread that keeps the Arrange tree in step with the real windows.
// Its body waits `interval` milliseconds between updates and runs `work(type)` for each; the work
// only reads facts about windows and hands them to the UI thread, it never touches the tree.
//
// The UI thread parks it around every change of the tree: Pause (nests; the first one waits up to
// 5 s for the thread to park), ResumeThread (the last one lets it run and update at once) and Stop
// (ends the thread, by force when it does not end within 5 s). Pause and ResumeThread are refused
// (false) before the thread was started and after it was stopped. Every protocol call comes from
// one thread (the UI thread); the updater thread itself takes no lock.
#pragma once
#include <windows.h>
#include <functional>
#include "framework/Handles.h"
#include "framework/Worker.h"

class CPLTreeUpdater {
 public:
  enum State : LONG { Constructed = 0, Running = 1, Paused = 2, Stopped = 3 };

  CPLTreeUpdater(unsigned type, DWORD intervalMs, std::function<void(unsigned)> work);
  ~CPLTreeUpdater();
  CPLTreeUpdater(const CPLTreeUpdater&) = delete;
  CPLTreeUpdater& operator=(const CPLTreeUpdater&) = delete;

  // Creates the thread suspended; Start lets it run. False when the thread could not be made.
  bool Create();
  bool Start();

  bool Pause();
  bool ResumeThread();
  bool Stop();

  // For the work in progress: the UI thread waits for the thread to park, or it is being stopped.
  // Long work checks it between its steps and leaves the rest for the next update.
  bool Interrupted() const;

  State GetState() const { return State(InterlockedCompareExchange(const_cast<LONG*>(&state_), 0, 0)); }
  unsigned Referers() const { return referers_; }
  unsigned Type() const { return type_; }

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Body();

  const unsigned type_;
  const DWORD interval_;
  std::function<void(unsigned)> work_;
  volatile LONG state_ = Constructed;
  unsigned referers_ = 0;
  bool started_ = false;  // the suspended thread was let run
  CLock lock_;
  UniqueHandle stop_, pause_, pauseAck_, resume_;
  UniqueHandle thread_;
};
