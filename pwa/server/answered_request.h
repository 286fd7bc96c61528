#pragma once

// What the connection knows of one answer once it is out, for whoever watches the answers (the
// access log). It names no server library.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace pwa::server {

struct AnsweredRequest {
  std::string peer;    // the client's IP address ("127.0.0.1", "::1")
  std::string method;  // empty when the request could not be read at all
  std::string target;  // as the client wrote it: "/about?x=1"
  unsigned version = 11;
  unsigned status = 0;
  // The bytes sent after the head; chunk framing counts, as nginx counts it.
  std::uint64_t body_bytes = 0;
  std::string referer;
  std::string user_agent;
  std::chrono::system_clock::time_point time;  // when the answer was out
};

// Called on the connection's own thread after each answer: it must not wait on anything slow.
using AnswerObserver = std::function<void(AnsweredRequest)>;

}  // namespace pwa::server
