// CSignal: a notification with any number of subscribers, called in the order they subscribed.
// The owner of a piece of state emits it after the state changed; views subscribe and re-read the
// state. UI thread only; a subscriber added while the signal is being emitted is called from the
// next emission on.
#pragma once
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class CSignal {
 public:
  using Handler = std::function<void(Args...)>;

  CSignal() = default;
  CSignal(const CSignal&) = delete;
  CSignal& operator=(const CSignal&) = delete;

  void Subscribe(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  void Emit(Args... args) const {
    for (size_t i = 0, n = handlers_.size(); i < n; ++i) handlers_[i](args...);
  }

 private:
  std::vector<Handler> handlers_;
};
