#include "pwa/server/http/response_head.h"

#include <array>
#include <charconv>

namespace pwa::server {

namespace {

void append_length(std::string& text, std::uint64_t size) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
  text += "Content-Length: ";
  text.append(digits, end);
  text += "\r\n";
}

}  // namespace

void write_response_head(const Answer& answer, const RequestFacts& request,
                         std::string_view common_fields, std::string_view date,
                         ResponseHead& head) {
  auto& text = head.text;
  text.clear();
  head.keep_alive = request.keep_alive && !answer.close;
  head.framing = BodyFraming::none;
  text += status_line(answer.status, request.version);
  if (answer.fields) text += *answer.fields;
  // A part says what it is by its Content-Range; as nginx, it does not repeat the offer.
  if (answer.ranges && !answer.part) text += "Accept-Ranges: bytes\r\n";
  text += common_fields;
  if (!answer.has_date) {
    text += "Date: ";
    text += date;
    text += "\r\n";
  }
  if (status_has_body(answer.status)) {
    if (answer.stream()) {
      if (!request.head_method) {
        if (request.version >= 11) {
          text += "Transfer-Encoding: chunked\r\n";
          head.framing = BodyFraming::chunked;
        } else {
          head.framing = BodyFraming::until_close;
          head.keep_alive = false;
        }
      }
    } else if (auto length = answer.body_length(); *length > 0) {
      append_length(text, *length);
      if (!request.head_method) head.framing = BodyFraming::sized;
    } else if (!request.head_method) {
      append_length(text, 0);
    } else if (answer.length) {
      // An answer to HEAD made without its body names the length only when it knows it.
      append_length(text, *answer.length);
    }
  }
  if (!head.keep_alive && request.version >= 11) text += "Connection: close\r\n";
  if (head.keep_alive && request.version < 11) text += "Connection: keep-alive\r\n";
  text += "\r\n";
}

std::string_view status_line(http::status status, unsigned version) {
  // Both versions of every code from 100 to 599, made on first use.
  static const auto lines = [] {
    std::array<std::array<std::string, 500>, 2> made;
    for (unsigned code = 100; code < 600; ++code) {
      auto reason = http::obsolete_reason(static_cast<http::status>(code));
      for (unsigned minor = 0; minor < 2; ++minor) {
        made[minor][code - 100] = "HTTP/1." + std::to_string(minor) + " " + std::to_string(code) +
                                  " " + std::string(reason) + "\r\n";
      }
    }
    return made;
  }();
  auto code = static_cast<unsigned>(status);
  if (code < 100 || code >= 600) code = 500;
  return lines[version >= 11 ? 1 : 0][code - 100];
}

}  // namespace pwa::server
