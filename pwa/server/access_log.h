#pragma once

// An access log that the tools made for nginx's can read: one line per answer in nginx's
// combined format. The I/O threads only queue what they know of an answer; a thread of the
// log's own formats and writes it, so no I/O thread ever waits on a disk or a pipe.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pwa/base/result.h"
#include "pwa/server/answered_request.h"
#include "pwa/server/http/session_settings.h"

namespace pwa::server {

// The line, ending in a line break, with the time in local time at `utc_offset` from UTC:
// 127.0.0.1 - - [21/Dec/2026:06:16:29 +0100] "GET /about HTTP/1.1" 200 512 "-" "curl/8.0"
// Quotes, backslashes, control characters and bytes beyond ASCII in the request line, Referer
// and User-Agent are written as \xHH, as nginx does, so that no client can forge a line or a
// field; an empty one is "-".
std::string combined_log_line(const AnsweredRequest& answer, std::chrono::seconds utc_offset);

class AccessLog {
 public:
  // How many answers may wait for the writer. Beyond that an answer is not logged rather than
  // holding up its connection; the writer says on standard error how many were left out.
  static constexpr std::size_t queue_limit = 16 * 1024;

  // "-" writes to standard output; anything else names a file, created when missing (0640) and
  // appended to, so that lines of several runs and of a rotation by copy and truncation stay
  // whole.
  static Result<std::unique_ptr<AccessLog>> open(std::string_view destination);

  // Writes what is still queued, then ends the writer.
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // From any thread; it waits on nothing but the queue's lock.
  void record(AnsweredRequest answer);
  // As a connection tells of an answer: copied, since its views end with the call.
  void record(const SentAnswer& answer);

 private:
  AccessLog(int fd, bool owns_fd);
  void write_queued();
  void write_all(const std::string& text);

  int fd_;
  bool owns_fd_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::vector<AnsweredRequest> queue_;
  std::size_t left_out_ = 0;
  bool stopping_ = false;
  bool write_failed_ = false;  // reported once, until a write succeeds again
  std::thread writer_;
};

}  // namespace pwa::server
