#include "pwa/server/http/request_reader.h"

#include <algorithm>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>
#include <memory>

namespace pwa::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

constexpr std::string_view continue_line = "HTTP/1.1 100 Continue\r\n\r\n";

bool is_blank(char c) {
  return c == '\r' || c == '\n';
}

// A line ends with CRLF or, as nginx and RFC 9112 §2.2 allow, with a LF alone. The size of the
// header up to and with the empty line that ends it, or npos while it has not all come.
std::size_t end_of_header(std::string_view bytes) {
  auto lf_lf = bytes.find("\n\n");
  auto lf_crlf = bytes.find("\n\r\n");
  if (lf_lf == std::string_view::npos && lf_crlf == std::string_view::npos) {
    return std::string_view::npos;
  }
  return lf_lf < lf_crlf ? lf_lf + 2 : lf_crlf + 3;
}

// A header line that starts with a blank continues the one before (obs-fold): read as one
// line by some and as two by others, so it is refused.
bool has_folded_line(std::string_view header) {
  for (auto at = header.find('\n'); at != std::string_view::npos && at + 1 < header.size();
       at = header.find('\n', at + 1)) {
    char next = header[at + 1];
    if (next == ' ' || next == '\t') return true;
  }
  return false;
}

bool has_bare_line_feed(std::string_view header) {
  for (auto at = header.find('\n'); at != std::string_view::npos; at = header.find('\n', at + 1)) {
    if (at == 0 || header[at - 1] != '\r') return true;
  }
  return false;
}

// The header with every line ended by CRLF, the one ending Beast's parser reads.
std::string with_crlf_lines(std::string_view header) {
  std::string lines;
  lines.reserve(header.size() + 32);
  for (std::size_t at = 0; at < header.size(); ++at) {
    if (header[at] == '\n' && (at == 0 || header[at - 1] != '\r')) lines += '\r';
    lines += header[at];
  }
  return lines;
}

// RFC 9110 §15.6.6: a request line of a well-formed version this server does not speak
// ("HTTP/2.0", which comes only by mistake over HTTP/1's framing) is answered 505; any other
// version the parser refuses is malformed.
bool names_unsupported_version(std::string_view header) {
  auto line = header.substr(0, header.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto version = line.substr(line.rfind(' ') + 1);
  auto digit = [&](std::size_t at) { return version[at] >= '0' && version[at] <= '9'; };
  return version.size() == 8 && version.starts_with("HTTP/") && digit(5) && version[6] == '.' &&
         digit(7) && version[5] >= '2';
}

bool parse_error(const beast::error_code& ec) {
  return ec.category() == beast::http::make_error_code(http::error::bad_method).category();
}

}  // namespace

bool valid_host(std::string_view value) {
  if (value.empty()) return false;
  auto authority = boost::urls::parse_authority(value);
  return authority && !authority->has_userinfo() && !authority->encoded_host().empty();
}

void RequestReader::read(Wait wait, const std::shared_ptr<void>& owner, Done done) {
  done_ = std::move(done);
  blank_lines_ = 0;
  started_ = buffer_.size() > 0;
  if (started_ || wait == Wait::new_connection) {
    deadline_.expires_after(settings_.header_timeout);
  } else {
    deadline_.expires_after(settings_.idle_timeout);
  }
  scan(owner);
}

Request RequestReader::take() {
  Request request = parser_->release();
  parser_.reset();
  return request;
}

// Empty lines before a request line are skipped, as RFC 9112 asks, but only a few: the header
// deadline runs from the first of them, so they cannot keep a connection open either.
void RequestReader::scan(const std::shared_ptr<void>& owner) {
  auto data = buffer_.cdata();
  std::string_view bytes(static_cast<const char*>(data.data()), data.size());
  std::size_t blank = 0;
  while (blank < bytes.size() && is_blank(bytes[blank])) {
    if (bytes[blank] == '\n' && ++blank_lines_ > blank_lines_limit) {
      return reject(http::status::bad_request);
    }
    ++blank;
  }
  buffer_.consume(blank);
  bytes.remove_prefix(blank);
  if (bytes.empty()) return wait_for_bytes(owner);

  if (auto size = end_of_header(bytes); size != std::string_view::npos && size <= header_limit) {
    if (has_folded_line(bytes.substr(0, size))) return reject(http::status::bad_request);
    return parse_header(owner, size);
  }
  auto line_end = bytes.find('\n');
  if (line_end == std::string_view::npos ? bytes.size() >= request_line_limit
                                         : line_end > request_line_limit) {
    return reject(http::status::uri_too_long);
  }
  if (bytes.size() >= header_limit) return reject(http::status::request_header_fields_too_large);
  wait_for_bytes(owner);
}

void RequestReader::wait_for_bytes(const std::shared_ptr<void>& owner) {
  idle_ = !started_;
  // Most requests fit in a first small read; an idle connection holds no more than that.
  auto room =
      std::min<std::size_t>(buffer_.size() == 0 ? 1024 : 4096, buffer_.max_size() - buffer_.size());
  socket_.async_read_some(
      buffer_.prepare(room),
      [this, owner](beast::error_code ec, std::size_t size) { on_bytes(owner, ec, size); });
}

void RequestReader::on_bytes(const std::shared_ptr<void>& owner, beast::error_code ec,
                             std::size_t size) {
  idle_ = false;
  buffer_.commit(size);
  if (ec && size == 0) return finish({Outcome::Kind::closed, {}, ec});
  if (!started_) {
    started_ = true;
    deadline_.expires_after(settings_.header_timeout);
  }
  scan(owner);
}

void RequestReader::parse_header(const std::shared_ptr<void>& owner, std::size_t header_size) {
  parser_.emplace();
  parser_->header_limit(header_limit);
  parser_->body_limit(settings_.body_limit);
  beast::error_code ec;
  std::string_view text(static_cast<const char*>(buffer_.data().data()), header_size);
  if (has_bare_line_feed(text)) {
    auto lines = with_crlf_lines(text);
    parser_->put(asio::buffer(lines), ec);
  } else {
    parser_->put(asio::buffer(text.data(), text.size()), ec);
  }
  if (ec == http::error::header_limit) return reject(http::status::request_header_fields_too_large);
  if (ec == http::error::body_limit) return reject(http::status::payload_too_large);
  if (ec == http::error::bad_version && names_unsupported_version(text)) {
    return reject(http::status::http_version_not_supported);
  }
  if (ec && ec != http::error::need_more) return reject(http::status::bad_request);
  buffer_.consume(header_size);
  if (!parser_->is_header_done()) return reject(http::status::bad_request);

  const auto& header = parser_->get();
  // The fields the checks below read, counted in one pass: a lookup by name walks the
  // fields' tree, comparing without case at every step.
  std::size_t hosts = 0, codings = 0, lengths = 0;
  std::string_view host, coding;
  for (const auto& field : header) {
    switch (field.name()) {
      case http::field::host:
        if (hosts++ == 0) host = field.value();
        break;
      case http::field::transfer_encoding:
        if (codings++ == 0) coding = field.value();
        break;
      case http::field::content_length:
        ++lengths;
        break;
      default:
        break;
    }
  }
  // RFC 9112 §3.2: exactly one valid Host, which an HTTP/1.1 request must have. Anything else
  // could be read as naming another site by a cache or a proxy in front.
  if (hosts > 1 || (hosts == 0 && header.version() >= 11)) return reject(http::status::bad_request);
  // A client names the same host in every request of its connection: parsed once.
  if (hosts == 1 && (host.empty() || host != valid_host_)) {
    if (!valid_host(host)) return reject(http::status::bad_request);
    valid_host_.assign(host.data(), host.size());
  }
  // RFC 9112 §6.1: chunked alone is the transfer coding this server reads; one whose last
  // coding is not chunked has no length we can trust, so reading it any way would let its body
  // pass as a second request, and a length given beside one is a smuggling attempt.
  if (codings > 0) {
    if (!parser_->chunked() || lengths > 0) return reject(http::status::bad_request);
    if (codings > 1 || !beast::iequals(coding, "chunked")) {
      return reject(http::status::not_implemented);
    }
  }
  if (parser_->is_done()) return finish({});
  deadline_.expires_after(settings_.idle_timeout);
  if (header.version() >= 11 && beast::iequals(header[http::field::expect], "100-continue")) {
    return asio::async_write(socket_, asio::buffer(continue_line.data(), continue_line.size()),
                             [this, owner](beast::error_code write_ec, std::size_t) {
                               if (write_ec) return finish({Outcome::Kind::closed, {}, write_ec});
                               read_body(owner);
                             });
  }
  read_body(owner);
}

void RequestReader::read_body(const std::shared_ptr<void>& owner) {
  http::async_read(socket_, buffer_, *parser_, [this, owner](beast::error_code ec, std::size_t) {
    if (!ec) return finish({});
    if (ec == http::error::body_limit) return reject(http::status::payload_too_large);
    // A chunk-size line or a trailer that does not fit in the buffer.
    if (ec == http::error::buffer_overflow) return reject(http::status::bad_request);
    if (parse_error(ec) && ec != http::error::partial_message && ec != http::error::end_of_stream) {
      return reject(http::status::bad_request);
    }
    finish({Outcome::Kind::closed, {}, ec});
  });
}

void RequestReader::finish(Outcome outcome) {
  idle_ = false;
  auto done = std::move(done_);
  done_ = nullptr;
  done(outcome);
}

}  // namespace pwa::server
