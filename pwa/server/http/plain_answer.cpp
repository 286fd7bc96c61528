#include "pwa/server/http/plain_answer.h"

#include <cctype>
#include <string_view>

namespace pwa::server {

namespace {

std::string_view words_of(http::status status) {
  switch (status) {
    case http::status::not_found:
      return "page not found";
    default:
      return {};
  }
}

std::string line(http::status status, std::string_view words) {
  return std::to_string(static_cast<unsigned>(status)) + " " + std::string(words) + "\n";
}

}  // namespace

Answer plain_answer(http::status status, std::string text) {
  return text_answer(status, std::move(text), "text/plain; charset=utf-8");
}

Answer plain_answer(http::status status) {
  auto words = words_of(status);
  if (!words.empty()) return plain_answer(status, line(status, words));
  std::string reason(http::obsolete_reason(status));
  for (auto& c : reason) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return plain_answer(status, line(status, reason));
}

Answer status_line_answer(http::status status) {
  return plain_answer(status, line(status, http::obsolete_reason(status)));
}

}  // namespace pwa::server
