#pragma once

// An access log that the tools made for nginx's can read: one line per answer in nginx's
// combined format. The I/O threads only queue what they know of an answer; a thread of the
// log's own formats and writes it, so no I/O thread ever waits on a disk or a pipe. Lines are
// written whole or not at all, and a write that keeps failing (a full disk) is told on standard
// error when it starts and when it works again, with the number of lines lost.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pwa/base/result.h"
#include "pwa/server/http/answered_request.h"
#include "pwa/server/http/failure_run.h"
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
  // appended to, so that lines of several runs stay whole. The file is this program's alone.
  static Result<std::unique_ptr<AccessLog>> open(std::string_view destination);

  // Writes what is still queued, then ends the writer.
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // From any thread; it waits on nothing but the queue's lock.
  void record(AnsweredRequest answer);
  // As a connection tells of an answer: copied, since its views end with the call.
  void record(const SentAnswer& answer);

  // From any thread, as after a rotation: the writer opens the file's path again before it
  // writes on, so new lines go to a new file there. Every line queued goes to one file or the
  // other, once. Should the path not open, the writer says so and keeps the file it has.
  void reopen();

 private:
  AccessLog(int fd, std::string path);
  void write_queued();
  void reopen_file();

  int fd_;
  const std::string path_;  // empty for standard output, which is not reopened
  FailureRun write_failures_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::vector<AnsweredRequest> queue_;
  std::size_t left_out_ = 0;
  bool reopen_asked_ = false;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace pwa::server
