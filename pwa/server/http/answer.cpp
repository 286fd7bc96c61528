#include "pwa/server/http/answer.h"

#include <boost/beast/core/string.hpp>
#include <type_traits>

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

void Answer::set_body(AnswerBody body) {
  bool null = std::visit(
      [](const auto& held) {
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
          return true;
        } else {
          return held == nullptr;
        }
      },
      body);
  body_ = null ? AnswerBody{} : std::move(body);
}

bool Answer::has_body() const {
  return bytes() || file() || stream();
}

std::optional<std::uint64_t> Answer::body_length() const {
  struct Length {
    const Answer& answer;
    std::optional<std::uint64_t> operator()(const SharedBytes& bytes) const {
      return answer.part ? answer.part->size : bytes->size();
    }
    std::optional<std::uint64_t> operator()(const SharedFile& file) const {
      return answer.part ? answer.part->size : file->identity().size;
    }
    std::optional<std::uint64_t> operator()(const StreamedBody&) const { return std::nullopt; }
    std::optional<std::uint64_t> operator()(const GivenLater&) const { return 0; }
    std::optional<std::uint64_t> operator()(std::monostate) const { return 0; }
  };
  return std::visit(Length{*this}, body_);
}

std::string_view Answer::body() const {
  const auto& held = bytes();
  if (!held) return {};
  std::string_view whole = *held;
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
  if (boost::beast::iequals(name, "Date")) has_date = true;
  lines += name;
  lines += ": ";
  lines += value;
  lines += "\r\n";
  fields = std::make_shared<const std::string>(std::move(lines));
}

void Answer::set_field(std::string_view name, std::string_view value) {
  if (fields) {
    std::string lines = *fields;
    for (auto start = find_line(lines, name); start != std::string::npos;
         start = find_line(lines, name)) {
      lines.erase(start, lines.find("\r\n", start) + 2 - start);
    }
    fields = std::make_shared<const std::string>(std::move(lines));
  }
  add_field(name, value);
}

Answer text_answer(http::status status, std::string text, std::string_view content_type) {
  Answer answer(status);
  answer.add_field("Content-Type", content_type);
  if (!text.empty()) answer.set_body(std::make_shared<const std::string>(std::move(text)));
  return answer;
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
  struct Read {
    const Answer& answer;
    std::string operator()(const SharedBytes&) const { return std::string(answer.body()); }
    std::string operator()(const SharedFile& file) const {
      std::string body(*answer.body_length(), '\0');
      std::error_code error;
      body.resize(
          file->read_at(answer.part ? answer.part->offset : 0, body.data(), body.size(), error));
      return body;
    }
    std::string operator()(const StreamedBody& stream) const {
      std::string body;
      char piece[16384];
      std::error_code error;
      while (auto got = stream->read(piece, sizeof piece, error)) body.append(piece, got);
      return body;
    }
    std::string operator()(const GivenLater&) const { return {}; }
    std::string operator()(std::monostate) const { return {}; }
  };
  response.body() = std::visit(Read{answer}, answer.content());
  if (!answer.has_body() && answer.length) response.content_length(*answer.length);
  return response;
}

bool status_has_body(http::status status) {
  return static_cast<unsigned>(status) >= 200 && status != http::status::no_content &&
         status != http::status::not_modified;
}

}  // namespace pwa::server
