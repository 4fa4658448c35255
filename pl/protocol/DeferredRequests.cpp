#include "DeferredRequests.h"
#include "plDebug.h"
#include "plWire.h"

void CDeferredRequests::Hold(const Request& request, LRESULT* reply) {
  *reply = request.msg == PL_WM_MOVE_WINDOW || request.msg == PL_WM_COPY_WINDOW ? PL_REPLY_BUSY : 0;
  if (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_CALLBACK)) {
    pldLog(3, "CPLMain::OnMessage: Window request 0x%04X refused while switching (the sender waits)", request.msg);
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
  now.swap(held_);
  for (const Request& r : now) carryOut(r);
  running_ = false;
}
