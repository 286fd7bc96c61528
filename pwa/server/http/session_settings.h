#pragma once

// What every connection of a server shares: its limits, the fields added to every answer, and
// the observer told of each answer sent.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pwa::server {

// The facts of one answer, once it has been sent (or cut off). The views live for the call
// only: an observer copies what it keeps. It runs on the connection's I/O thread, so it must
// only hand the facts on (to a queue that another thread writes out, say), never wait.
struct SentAnswer {
  std::string_view peer;    // the peer's address, as handlers get it
  std::string_view method;  // "" for a request that could not be read
  std::string_view target;  // as the request line gave it
  unsigned version = 11;    // 10 or 11
  unsigned status = 0;
  std::uint64_t body_bytes = 0;  // of the body only, as sent (fewer when it was cut off)
  bool completed = false;        // the whole answer went out
  std::string_view referer;      // "" when the request had none
  std::string_view user_agent;   // "" when the request had none
  std::chrono::system_clock::time_point time;  // when the answer ended
};

using AnswerObserver = std::function<void(const SentAnswer&)>;

struct SessionSettings {
  std::chrono::milliseconds header_timeout;
  std::chrono::milliseconds idle_timeout;
  std::size_t body_limit;
  std::string common_fields;  // "Name: value\r\n" lines for every answer
  AnswerObserver observer;    // may be empty
};

}  // namespace pwa::server
