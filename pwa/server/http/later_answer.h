#pragma once

// An answer that a handler gives after it has returned. A handler whose answer waits on
// something slow returns a LaterAnswer at once, so that no server thread waits with it, and
// gives the answer from any thread when it has one; the connection then writes it on its own
// thread. An answer given after the connection has stopped waiting (its client left, its
// deadline passed, the server stopped) is dropped.

#include <functional>
#include <mutex>
#include <optional>

#include "pwa/server/http/answer.h"

namespace pwa::server {

class LaterAnswer {
 public:
  // Only the first answer counts. Safe from any thread, at any time.
  void give(Answer answer);

  // The waiting connection's side. `deliver` gets the answer once: from give(), or at once
  // when it was given already. It runs under this answer's lock, so that forget() can promise
  // it has ended; it should only hand the answer on.
  void await(std::function<void(Answer)> deliver);
  // After this returns, `deliver` is neither running nor ever called.
  void forget();

 private:
  std::mutex mutex_;
  bool given_ = false;
  bool forgotten_ = false;
  std::optional<Answer> early_;  // given before anyone awaited it
  std::function<void(Answer)> deliver_;
};

}  // namespace pwa::server
