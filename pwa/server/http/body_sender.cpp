#include "pwa/server/http/body_sender.h"

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <cerrno>
#include <cstdio>

namespace pwa::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::size_t stream_piece = 64 * 1024;
// Bodies in memory up to this size are copied after the head and sent with it as one buffer.
constexpr std::size_t joined_limit = 16 * 1024;
constexpr std::string_view last_chunk = "0\r\n\r\n";

beast::error_code errno_code(int error) {
  return beast::error_code(error, boost::system::system_category());
}

}  // namespace

void BodySender::send(const ResponseHead& head, const Answer& answer,
                      const std::shared_ptr<void>& owner, Done done) {
  answer_ = &answer;
  framing_ = head.framing;
  done_ = std::move(done);
  body_sent_ = 0;
  file_offset_ = 0;
  head_left_ = head.text.size();
  pieces_ = {asio::buffer(head.text), {}, {}};
  streaming_ = framing_ == BodyFraming::chunked || framing_ == BodyFraming::until_close;
  stream_done_ = false;
  file_end_ = 0;
  if (framing_ == BodyFraming::sized) {
    if (answer.file()) {
      // Of a part, the kernel is handed that slice of the file alone.
      if (answer.part) file_offset_ = answer.part->offset;
      file_end_ = file_offset_ + *answer.body_length();
      return send_head_before_file(owner);
    }
    auto body = answer.body();
    pieces_[1] = asio::buffer(body.data(), body.size());
  }
  if (!streaming_ && (pieces_[1].size() <= joined_limit ? send_joined() : send_now())) {
    // The last answer of a connection is done at once, so that its close follows it in the
    // same turn: the server's FIN then comes before the client's, and the closed connection's
    // TIME_WAIT stays on this side instead of holding the client's port. Any other is done on
    // the next turn of the loop, as an asynchronous write would be: the next request may
    // already be read, and answering it from here would nest one call per request.
    if (!head.keep_alive) return finish({});
    return asio::post(socket_.get_executor(), [this, owner] { finish({}); });
  }
  write_pieces(owner);
}

// Most answers fit in the socket's buffer at once: written here, they need no write operation
// of the loop and no deadline to watch. Whatever is left (a full socket, an error) goes the
// asynchronous way, which waits for room under the deadline or reports the error.
bool BodySender::send_now() {
  int socket = socket_.native_handle();
  while (true) {
    std::array<iovec, 3> vectors{};
    std::size_t count = 0;
    for (const auto& piece : pieces_) {
      if (piece.size() == 0) continue;
      vectors[count++] = {const_cast<void*>(piece.data()), piece.size()};
    }
    if (count == 0) return true;
    msghdr message{};
    message.msg_iov = vectors.data();
    message.msg_iovlen = count;
    auto sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    consume(static_cast<std::size_t>(sent));
  }
}

// A small answer goes as one buffer: send(2) of one buffer costs the kernel less than sendmsg(2)
// of two (no vector to copy in and walk), more than copying a few kilobytes here saves. What the
// socket does not take is kept by the connection, since the joined buffer is the thread's.
bool BodySender::send_joined() {
  thread_local std::string joined;
  joined.assign(static_cast<const char*>(pieces_[0].data()), pieces_[0].size());
  joined.append(static_cast<const char*>(pieces_[1].data()), pieces_[1].size());
  pieces_ = {asio::buffer(joined), {}, {}};
  std::size_t sent = 0;
  while (sent < joined.size()) {
    auto n = ::send(socket_.native_handle(), joined.data() + sent, joined.size() - sent,
                    MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  consume(sent);
  if (sent == joined.size()) return true;
  unsent_.assign(joined, sent);
  pieces_ = {asio::buffer(unsent_), {}, {}};
  return false;
}

void BodySender::consume(std::size_t size) {
  auto of_head = std::min(size, head_left_);
  head_left_ -= of_head;
  if (!streaming_) body_sent_ += size - of_head;
  for (auto& piece : pieces_) {
    auto used = std::min(size, piece.size());
    piece += used;
    size -= used;
  }
}

// The head goes with MSG_MORE, so that the kernel holds it for the file's first bytes and the
// two leave in the same packets instead of the head alone in one.
void BodySender::send_head_before_file(const Owner& owner) {
  int socket = socket_.native_handle();
  while (pieces_[0].size() > 0) {
    auto sent = ::send(socket, pieces_[0].data(), pieces_[0].size(),
                       MSG_MORE | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      pieces_[0] += static_cast<std::size_t>(sent);
      head_left_ -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    return write_pieces(owner);  // the socket is full or broken: the usual path waits or fails
  }
  send_file(owner);
}

void BodySender::write_pieces(const Owner& owner) {
  deadline_.expires_after(idle_timeout_);
  socket_.async_write_some(pieces_, [this, owner](beast::error_code ec, std::size_t size) {
    on_written(owner, ec, size);
  });
}

void BodySender::on_written(const Owner& owner, beast::error_code ec, std::size_t size) {
  if (ec) return finish(ec);
  consume(size);
  if (asio::buffer_size(pieces_) > 0) return write_pieces(owner);
  if (file_end_ > file_offset_) return send_file(owner);
  if (streaming_ && !stream_done_) return send_next_piece(owner);
  finish({});
}

// A file's bytes handed to the kernel, which sends them from the page cache without copying
// them through this process; when the socket is full, the rest waits until it can take more.
// The socket is non-blocking from its accept on, so sendfile never waits in the kernel.
void BodySender::send_file(const Owner& owner) {
  int socket = socket_.native_handle();
  while (file_offset_ < file_end_) {
    auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(file_end_ - file_offset_, 1u << 30));
    auto offset = static_cast<off_t>(file_offset_);
    auto sent = ::sendfile(socket, answer_->file()->descriptor(), &offset, want);
    if (sent > 0) {
      file_offset_ += static_cast<std::uint64_t>(sent);
      body_sent_ += static_cast<std::uint64_t>(sent);
      continue;
    }
    if (sent == 0) return finish(errno_code(EIO));  // the file shrank: the client sees the cut
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Past the deadline the connection closes: the client stopped reading.
      deadline_.expires_after(idle_timeout_);
      return socket_.async_wait(tcp::socket::wait_write, [this, owner](beast::error_code ec) {
        deadline_.cancel();
        if (ec == asio::error::operation_aborted) {
          ec = beast::error::timeout;
        }
        if (ec) return finish(ec);
        send_file(owner);
      });
    }
    return finish(errno_code(errno));
  }
  finish({});
}

// The next part of a streamed body, as a chunk when the length was not announced.
void BodySender::send_next_piece(const Owner& owner) {
  piece_.resize(stream_piece);
  std::error_code error;
  auto size = answer_->stream()->read(piece_.data(), piece_.size(), error);
  if (error) {
    // The head is out: the client can only learn of the failure by the cut connection.
    return finish(errno_code(error.value() ? error.value() : EIO));
  }
  if (size == 0) {
    stream_done_ = true;
    if (framing_ != BodyFraming::chunked) return finish({});
    pieces_ = {asio::buffer(last_chunk.data(), last_chunk.size()), {}, {}};
    return write_pieces(owner);
  }
  body_sent_ += size;
  if (framing_ == BodyFraming::chunked) {
    char line[24];
    int length = std::snprintf(line, sizeof line, "%zx\r\n", size);
    chunk_line_.assign(line, static_cast<std::size_t>(length));
    pieces_ = {asio::buffer(chunk_line_), asio::buffer(piece_.data(), size),
               asio::buffer("\r\n", 2)};
  } else {
    pieces_ = {asio::buffer(piece_.data(), size), {}, {}};
  }
  write_pieces(owner);
}

void BodySender::finish(beast::error_code ec) {
  auto done = std::move(done_);
  done_ = nullptr;
  done(ec);
}

}  // namespace pwa::server
