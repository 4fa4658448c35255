/*
 * Hold decides what the sender is told and whether a request is kept. RunHeld carries out the kept
 * requests in arrival order once the switch has ended.
 */
#include "DeferredRequests.h"
#include "plDebug.h"
#include "plWire.h"

void CDeferredRequests::Hold(const Request& request, bool asking, LRESULT* reply) {
  const bool moveCopy = request.msg == PL_WM_MOVE_WINDOW || request.msg == PL_WM_COPY_WINDOW;
  *reply = !moveCopy ? 0 : asking ? PL_REPLY_BUSY : PL_REPLY_RETRY;
  // These flags mean the sender waits for the reply, so the request is refused with the reply set
  // above.
  if (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_CALLBACK)) {
    pldLog(3, "CPLMain::OnMessage: Window request 0x%04X refused while switching (the sender waits%s)", request.msg,
           asking ? ", the user is asked" : "");
    return;
  }
  if (held_.size() >= kMaxHeld) {
    pldLog(1, "CPLMain::OnMessage: Window request 0x%04X dropped (too many while switching)", request.msg);
    return;
  }
  pldLog(3, "CPLMain::OnMessage: Window request 0x%04X deferred until the switch is over", request.msg);
  held_.push_back(request);
  *reply = 0;
}

void CDeferredRequests::RunHeld(const std::function<void(const Request&)>& carryOut) {
  if (running_ || held_.empty()) return;
  running_ = true;
  std::deque<Request> now;
  // Swapping empties held_ before anything runs, so requests held meanwhile wait for the next
  // call.
  now.swap(held_);
  for (const Request& r : now) carryOut(r);
  running_ = false;
}
