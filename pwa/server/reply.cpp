#include "pwa/server/reply.h"

#include <array>
#include <mutex>

namespace pwa::server {

bool status_has_body(http::status status) {
  return static_cast<unsigned>(status) >= 200 && status != http::status::no_content &&
         status != http::status::not_modified;
}

Reply to_reply(Response&& response) {
  Reply reply;
  reply.status = response.result();
  {
    // Beast's keep_alive() reads the Connection tokens the way the version means them.
    auto version = response.version();
    response.version(11);
    reply.close = !response.keep_alive();
    response.version(version);
  }
  std::string fields;
  fields.reserve(256);
  std::optional<std::uint64_t> named_length;
  for (const auto& field : response) {
    switch (field.name()) {
      case http::field::content_length:
        try {
          named_length = std::stoull(std::string(field.value()));
        } catch (...) {
        }
        continue;
      case http::field::transfer_encoding:
      case http::field::connection:
        continue;
      case http::field::date:
        reply.has_date = true;
        break;
      default:
        break;
    }
    fields += field.name_string();
    fields += ": ";
    fields += field.value();
    fields += "\r\n";
  }
  reply.fields = std::make_shared<const std::string>(std::move(fields));
  if (!response.body().empty()) {
    reply.body = std::make_shared<const std::string>(std::move(response.body()));
  } else {
    reply.length = named_length;
  }
  return reply;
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
