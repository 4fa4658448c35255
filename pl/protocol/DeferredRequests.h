// CDeferredRequests: the window requests (WM_USER + 2006 to 2010) and move/copy hotkeys that the
// message-handler window receives while a switch is under way. The switch has the desktop lists in
// use; it dispatches messages inside its questions and dialogs, and sent messages also whenever it
// waits for another thread (setting a window's position or the foreground). Requests whose sender
// does not wait (posted, or sent with SendNotifyMessage) are kept and carried out in arrival order
// once the switch is over. A request whose sender waits for the answer cannot outlast the switch:
// a move or copy is answered PL_REPLY_RETRY (send it again once the switch is over), or
// PL_REPLY_BUSY while the switch waits for the user, who may take any time; the sender sees that
// nothing was done. UI thread only.
#pragma once
#include <windows.h>
#include <deque>
#include <functional>

class CDeferredRequests {
 public:
  // A request kept for later: the message with its arguments, or for a hotkey its identifier and
  // the window that was in front when it was pressed.
  struct Request {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };

  // Takes a request that arrives during a switch; asking: the switch waits for the user. Its reply
  // goes to *reply.
  void Hold(const Request& request, bool asking, LRESULT* reply);
  // Carries out the requests kept so far, oldest first; requests kept while they run wait for the
  // next call. Nested calls (a request that opens a dialog) return at once.
  void RunHeld(const std::function<void(const Request&)>& carryOut);
  bool Empty() const { return held_.empty(); }

  // More requests than this during one switch come from a program gone wrong: the rest is dropped.
  static constexpr size_t kMaxHeld = 1000;

 private:
  std::deque<Request> held_;
  bool running_ = false;
};
