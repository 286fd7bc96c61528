#pragma once

// Sending one answer: its head, then its body as the head announced it: bytes from memory in
// the same write as the head, a file handed to the kernel, or a stream in chunks. Each piece
// has the idle deadline to leave, so a large answer to a slow client goes through while a
// client that stops reading is dropped.

#include <array>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pwa/server/http/answer.h"
#include "pwa/server/http/deadlines.h"
#include "pwa/server/http/response_head.h"
#include "pwa/server/http/socket.h"

namespace pwa::server {

class BodySender {
 public:
  // Called once: with no error when all of it is out.
  using Done = std::function<void(boost::beast::error_code)>;

  BodySender(Socket& socket, Deadline& deadline, std::chrono::milliseconds idle_timeout)
      : socket_(socket), deadline_(deadline), idle_timeout_(idle_timeout) {}

  // `head` and `answer` must stay as they are until `done` runs. The writes under way hold
  // `owner` (the connection), as RequestReader's reads do.
  void send(const ResponseHead& head, const Answer& answer, const std::shared_ptr<void>& owner,
            Done done);
  // The body's bytes sent so far of the answer under way (or of the last one).
  std::uint64_t body_bytes_sent() const { return body_sent_; }

 private:
  using Owner = std::shared_ptr<void>;
  void send_head_before_file(const Owner& owner);
  bool send_now();
  bool send_joined();
  void consume(std::size_t size);  // of pieces_, `size` bytes went out
  void write_pieces(const Owner& owner);
  void on_written(const Owner& owner, boost::beast::error_code ec, std::size_t size);
  void send_file(const Owner& owner);
  void send_next_piece(const Owner& owner);
  void finish(boost::beast::error_code ec);

  Socket& socket_;
  Deadline& deadline_;
  std::chrono::milliseconds idle_timeout_;
  const Answer* answer_ = nullptr;
  BodyFraming framing_ = BodyFraming::none;
  Done done_;
  std::array<boost::asio::const_buffer, 3> pieces_;
  std::size_t head_left_ = 0;  // of pieces_' bytes, those of the head
  std::vector<char> piece_;
  std::string chunk_line_;
  std::string unsent_;  // of a joined answer, what the socket did not take at once
  std::uint64_t file_offset_ = 0;
  std::uint64_t file_end_ = 0;  // where the file's bytes to send end
  std::uint64_t body_sent_ = 0;
  bool streaming_ = false;
  bool stream_done_ = false;
};

}  // namespace pwa::server
