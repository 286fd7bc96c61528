#include "pwa/engine/server_answers.h"

#include "pwa/base/text.h"
#include "pwa/json/reader.h"
#include "pwa/json/string.h"

namespace pwa::engine {

std::string server_answer_json(std::string_view method, std::string_view path,
                               std::string_view body, const HttpResponse& answer) {
  std::string out = "{\"method\":" + json_string(method) + ",\"path\":" + json_string(path) +
                    ",\"body\":" + json_string(body) + ",\"status\":" + decimal(answer.status) +
                    ",\"answer\":" + json_string(answer.body) + "}";
  return out;
}

void ServerAnswers::read(std::string_view json) {
  answers_.clear();
  if (json.empty()) return;
  auto parsed = parse_json(json);
  if (!parsed || !parsed->is_array()) return;
  for (const auto& element : parsed->elements()) {
    auto text = [&](const char* key) {
      const auto* member = element.find(key);
      return member ? std::string(member->as_string()) : std::string();
    };
    const auto* status = element.find("status");
    if (!status || !status->is_number()) continue;
    answers_.push_back({text("method"), text("path"), text("body"),
                        HttpResponse{static_cast<int>(status->as_number()), text("answer")}});
  }
}

std::optional<HttpResponse> ServerAnswers::take(const HttpRequest& request) {
  if (answers_.empty()) return std::nullopt;
  std::string_view url = request.url;
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    auto path_start = url.find('/', scheme + 3);
    url = path_start == std::string_view::npos ? "/" : url.substr(path_start);
  }
  url = url.substr(0, url.find_first_of("?#"));
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->method == request.method && it->path == url && it->body == request.body) {
      auto answer = std::move(it->answer);
      answers_.erase(it);
      return answer;
    }
  }
  return std::nullopt;
}

}  // namespace pwa::engine
