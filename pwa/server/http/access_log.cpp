/*
 * Writes one line per answered request from a thread of its own, so the threads that answer do no
 * file work for the log. `record` puts an answer in a bounded queue; the writer takes the whole
 * queue at once, formats it and writes it in one go. `reopen` and the destructor only set a flag
 * under `mutex_` and wake the writer, which leaves the descriptor to that thread until it has been
 * joined.
 */
#include "pwa/server/http/access_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include "pwa/server/http/error_log.h"
#include "pwa/server/http/whole_lines.h"

namespace pwa::server {

namespace {

// nginx's escaping of logged variables: what could end a field or a line, or confuse a
// terminal, becomes \xHH.
void append_escaped(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += '-';
    return;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  for (char c : text) {
    // A plain char may be negative, which would make the index into `hex` negative too. A quote
    // becomes \x22, and the UTF-8 bytes of é become \xC3\xA9.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      line += "\\x";
      line += hex[byte >> 4];
      line += hex[byte & 0xf];
    } else {
      line += c;
    }
  }
}

// "21/Dec/2026:06:16:29 +0100", in English whatever the locale, as nginx writes it.
void append_local_time(std::string& line, std::chrono::system_clock::time_point time,
                       std::chrono::seconds utc_offset) {
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The offset is added before the day is cut off, so the date is the local one: 23:30 UTC at
  // +0100 is 00:30 of the next day.
  auto local = std::chrono::floor<std::chrono::seconds>(time) + utc_offset;
  auto day = std::chrono::floor<std::chrono::days>(local);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss clock{local - day};
  long offset_minutes = static_cast<long>(utc_offset.count() / 60);
  // The sign is split off because division would leave it on both parts: -12600 seconds are -210
  // minutes, written as -0330.
  char sign = offset_minutes < 0 ? '-' : '+';
  if (offset_minutes < 0) offset_minutes = -offset_minutes;
  char text[40];
  int length = std::snprintf(
      text, sizeof text, "%02u/%s/%04d:%02ld:%02ld:%02ld %c%02ld%02ld",
      static_cast<unsigned>(date.day()), months[static_cast<unsigned>(date.month()) - 1],
      static_cast<int>(date.year()), static_cast<long>(clock.hours().count()),
      static_cast<long>(clock.minutes().count()), static_cast<long>(clock.seconds().count()), sign,
      offset_minutes / 60, offset_minutes % 60);
  line.append(text, static_cast<std::size_t>(length));
}

// The local time's offset from UTC at `time`, which changes with summer time.
std::chrono::seconds utc_offset_at(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

int open_for_appending(const std::string& path) {
  // O_APPEND puts each write at the file's current end, even when another process has added to it
  // or cut it short. The mode counts only when the file is created.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
}

std::string error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string combined_log_line(const AnsweredRequest& answer, std::chrono::seconds utc_offset) {
  std::string line;
  line.reserve(160 + answer.target.size() + answer.user_agent.size() + answer.referer.size());
  append_escaped(line, answer.peer);
  line += " - - [";
  append_local_time(line, answer.time, utc_offset);
  line += "] \"";
  if (answer.method.empty()) {
    line += '-';
  } else {
    // Version 11 becomes "HTTP/1.1". The request is escaped as one piece, so a quote in the target
    // cannot end the field.
    std::string request = answer.method + " " + answer.target + " HTTP/" +
                          std::to_string(answer.version / 10) + "." +
                          std::to_string(answer.version % 10);
    append_escaped(line, request);
  }
  line += "\" ";
  line += std::to_string(answer.status);
  line += ' ';
  line += std::to_string(answer.body_bytes);
  line += " \"";
  append_escaped(line, answer.referer);
  line += "\" \"";
  append_escaped(line, answer.user_agent);
  line += "\"\n";
  return line;
}

Result<std::unique_ptr<AccessLog>> AccessLog::open(std::string_view destination) {
  // The empty path marks standard output from here on: it is neither reopened nor closed.
  if (destination == "-") return std::unique_ptr<AccessLog>(new AccessLog(STDOUT_FILENO, ""));
  std::string path(destination);
  int fd = open_for_appending(path);
  if (fd < 0) return Error{"access log " + path + ": " + error_text(errno)};
  return std::unique_ptr<AccessLog>(new AccessLog(fd, std::move(path)));
}

// The thread starts inside the initializer list, and members are built in order of declaration, so
// `writer_` has to be declared after everything `write_queued` uses.
AccessLog::AccessLog(int fd, std::string path)
    : fd_(fd),
      path_(std::move(path)),
      write_failures_("access log " + (path_.empty() ? std::string("-") : path_) + ": write",
                      "line"),
      writer_([this] { write_queued(); }) {}

AccessLog::~AccessLog() {
  {
    // Without the lock the writer could test its condition, miss both the change and the
    // notification, and sleep on while `join` waits.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  writer_.join();
  if (!path_.empty()) ::close(fd_);
}

void AccessLog::record(AnsweredRequest answer) {
  {
    std::lock_guard lock(mutex_);
    // A full queue drops the answer and counts it, so a slow disk neither makes the caller wait
    // for it nor lets the queue grow without bound.
    if (queue_.size() >= queue_limit) {
      ++left_out_;
      return;
    }
    queue_.push_back(std::move(answer));
  }
  queued_.notify_one();
}

void AccessLog::record(const SentAnswer& answer) {
  record(AnsweredRequest{std::string(answer.peer), std::string(answer.method),
                         std::string(answer.target), answer.version, answer.status,
                         answer.body_bytes, std::string(answer.referer),
                         std::string(answer.user_agent), answer.time});
}

void AccessLog::reopen() {
  {
    std::lock_guard lock(mutex_);
    reopen_asked_ = true;
  }
  queued_.notify_one();
}

void AccessLog::write_queued() {
  std::vector<AnsweredRequest> batch;
  std::string text;
  for (;;) {
    std::size_t left_out = 0;
    bool reopening = false;
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || reopen_asked_ || !queue_.empty(); });
      // `batch` was cleared at the end of the last round, so the swap leaves an empty queue, and
      // formatting and writing happen outside the lock.
      batch.swap(queue_);
      left_out = std::exchange(left_out_, 0);
      reopening = std::exchange(reopen_asked_, false);
      // Read under the same lock as the batch, so what was queued before the stop is handled
      // before the thread returns.
      last = stopping_;
    }
    // At once rather than at the next answer: a rotation that compresses the old file soon
    // after must find it no longer written to.
    if (reopening) reopen_file();
    text.clear();
    for (const auto& answer : batch) {
      text += combined_log_line(answer, utc_offset_at(answer.time));
    }
    if (!text.empty()) {
      auto written = write_whole_lines(fd_, text);
      if (written.error == 0) {
        write_failures_.succeeded();
      } else {
        write_failures_.failed(error_text(written.error), written.lost);
      }
    }
    batch.clear();
    if (left_out > 0) {
      log_error("access log: " + std::to_string(left_out) +
                " answers not logged: the log could not keep up");
    }
    if (last) return;
  }
}

void AccessLog::reopen_file() {
  if (path_.empty()) return;
  // The new file is opened before the old one is closed, so a failure leaves `fd_` usable. This
  // runs on the writer thread, between its writes.
  int fd = open_for_appending(path_);
  if (fd < 0) {
    log_error("access log " + path_ + ": reopen: " + error_text(errno) +
              "; writing on to the file it had open");
    return;
  }
  ::close(fd_);
  fd_ = fd;
}

}  // namespace pwa::server
