#include "pwa/server/http/answer.h"

#include <unistd.h>

#include <boost/beast/core/string.hpp>

namespace pwa::server {

namespace {

// Where the line of the field `name` starts in `lines`, or npos.
std::size_t find_line(std::string_view lines, std::string_view name) {
  std::size_t start = 0;
  while (start < lines.size()) {
    auto end = lines.find("\r\n", start);
    if (end == std::string_view::npos) end = lines.size();
    auto line = lines.substr(start, end - start);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        boost::beast::iequals(line.substr(0, name.size()), name)) {
      return start;
    }
    start = end + 2;
  }
  return std::string_view::npos;
}

}  // namespace

Answer::Answer(Response&& response) {
  status = response.result();
  {
    // Beast's keep_alive() reads the Connection tokens the way the version means them.
    auto version = response.version();
    response.version(11);
    close = !response.keep_alive();
    response.version(version);
  }
  std::string lines;
  lines.reserve(256);
  std::optional<std::uint64_t> named_length;
  for (const auto& line : response) {
    switch (line.name()) {
      case http::field::content_length:
        try {
          named_length = std::stoull(std::string(line.value()));
        } catch (...) {
        }
        continue;
      case http::field::transfer_encoding:
      case http::field::connection:
        continue;
      case http::field::date:
        has_date = true;
        break;
      default:
        break;
    }
    lines += line.name_string();
    lines += ": ";
    lines += line.value();
    lines += "\r\n";
  }
  fields = std::make_shared<const std::string>(std::move(lines));
  if (!response.body().empty()) {
    bytes = std::make_shared<const std::string>(std::move(response.body()));
  } else {
    length = named_length;
  }
}

std::optional<std::uint64_t> Answer::body_length() const {
  if (stream) return std::nullopt;
  if (part) return part->size;
  if (file) return file->identity().size;
  if (bytes) return bytes->size();
  return 0;
}

std::string_view Answer::body() const {
  if (!bytes) return {};
  std::string_view whole = *bytes;
  return part ? whole.substr(part->offset, part->size) : whole;
}

std::string_view Answer::field(std::string_view name) const {
  if (!fields) return {};
  std::string_view lines = *fields;
  auto start = find_line(lines, name);
  if (start == std::string_view::npos) return {};
  auto value = start + name.size() + 1;
  while (value < lines.size() && lines[value] == ' ') ++value;
  return lines.substr(value, lines.find("\r\n", value) - value);
}

bool Answer::has_field(std::string_view name) const {
  return fields && find_line(*fields, name) != std::string_view::npos;
}

void Answer::add_field(std::string_view name, std::string_view value) {
  std::string lines = fields ? *fields : std::string();
  lines += name;
  lines += ": ";
  lines += value;
  lines += "\r\n";
  fields = std::make_shared<const std::string>(std::move(lines));
}

Response to_response(const Answer& answer) {
  Response response{answer.status, 11};
  std::string_view lines = answer.fields ? std::string_view(*answer.fields) : std::string_view();
  while (!lines.empty()) {
    auto end = lines.find("\r\n");
    auto line = lines.substr(0, end);
    auto colon = line.find(':');
    auto value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    response.insert(line.substr(0, colon), value);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
  }
  std::string body(answer.body());
  if (answer.file) {
    std::uint64_t start = answer.part ? answer.part->offset : 0;
    body.resize(*answer.body_length());
    std::size_t done = 0;
    while (done < body.size()) {
      auto got = ::pread(answer.file->descriptor(), body.data() + done, body.size() - done,
                         static_cast<off_t>(start + done));
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    body.resize(done);
  }
  if (answer.stream) {
    char piece[16384];
    std::error_code error;
    while (auto got = answer.stream->read(piece, sizeof piece, error)) body.append(piece, got);
  }
  response.body() = std::move(body);
  if (!answer.bytes && !answer.file && !answer.stream && answer.length) {
    response.content_length(*answer.length);
  }
  return response;
}

bool status_has_body(http::status status) {
  return static_cast<unsigned>(status) >= 200 && status != http::status::no_content &&
         status != http::status::not_modified;
}

}  // namespace pwa::server
