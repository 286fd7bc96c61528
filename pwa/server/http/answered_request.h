#pragma once

// One answer as the access log keeps it until its writer gets to it: a copy of what the
// connection told of it (SentAnswer), whose views last only for the call.

#include <chrono>
#include <cstdint>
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

}  // namespace pwa::server
