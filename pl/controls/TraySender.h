// CTraySender: hands notification-area requests (Shell_NotifyIcon) to the shell from a thread of
// its own, in the order they were made. The shell answers them synchronously and is slow while
// windows come and go (it repaints what they uncover), so the UI thread only queues a request and
// goes on: right after a switch it is ready for the next one at once. The request's icon is owned
// by the queue and destroyed once the shell has it. The thread ends a moment after the queue runs
// dry (an idle program keeps no thread for it) and is started again by the next request.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <deque>
#include <memory>
#include "framework/Handles.h"
#include "framework/Worker.h"

class CTraySender {
 public:
  CTraySender();
  // Waits a bounded time for the requests still queued; a shell that does not answer is left with
  // them (the thread keeps what it needs alive on its own and ends once they are carried out).
  ~CTraySender();
  CTraySender(const CTraySender&) = delete;
  CTraySender& operator=(const CTraySender&) = delete;

  // Queues one request. When no thread can be started, the queue is carried out at once on the
  // calling thread.
  void Send(DWORD action, const NOTIFYICONDATAA& data, UniqueIcon icon);
  // Waits until every request queued so far has been carried out; false after timeoutMs.
  bool Drain(DWORD timeoutMs);

 private:
  struct Request {
    DWORD action;
    NOTIFYICONDATAA data;
    UniqueIcon icon;
  };
  // What the thread shares with the sender; it outlives the sender while the thread runs.
  struct Queue {
    CLock lock;
    std::deque<Request> requests;
    bool running = false;  // a thread serves the queue
    UniqueHandle wake;     // auto-reset: something was queued
    UniqueHandle idle;     // manual-reset: set while nothing is queued or with the shell
  };
  // Carries out the queued requests in order until none is left, then sets `idle`.
  static void CarryAll(Queue& q);
  static DWORD WINAPI ThreadProc(void* queue);
  std::shared_ptr<Queue> queue_;
};
