#include "pwa/server/later_answer.h"

namespace pwa::server {

void LaterAnswer::give(Response response) {
  std::lock_guard lock(mutex_);
  if (given_) return;
  given_ = true;
  if (deliver_) {
    auto deliver = std::move(deliver_);
    deliver_ = nullptr;
    deliver(std::move(response));
  } else if (!forgotten_) {
    early_ = std::move(response);
  }
}

void LaterAnswer::await(std::function<void(Response)> deliver) {
  std::lock_guard lock(mutex_);
  if (forgotten_) return;
  if (early_) {
    Response response = std::move(*early_);
    early_.reset();
    deliver(std::move(response));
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
