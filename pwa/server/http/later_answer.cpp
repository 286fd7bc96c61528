#include "pwa/server/http/later_answer.h"

namespace pwa::server {

void LaterAnswer::give(Answer answer) {
  std::lock_guard lock(mutex_);
  if (given_) return;
  given_ = true;
  if (deliver_) {
    auto deliver = std::move(deliver_);
    deliver_ = nullptr;
    deliver(std::move(answer));
  } else if (!forgotten_) {
    early_ = std::move(answer);
  }
}

void LaterAnswer::await(std::function<void(Answer)> deliver) {
  std::lock_guard lock(mutex_);
  if (forgotten_) return;
  if (early_) {
    Answer answer = std::move(*early_);
    early_.reset();
    deliver(std::move(answer));
  } else if (!given_) {
    deliver_ = std::move(deliver);
  }
}

void LaterAnswer::forget() {
  std::lock_guard lock(mutex_);
  forgotten_ = true;
  deliver_ = nullptr;
  early_.reset();
}

}  // namespace pwa::server
