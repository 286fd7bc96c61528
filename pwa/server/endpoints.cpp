/*
 * Keeps a list of handlers by path and answers requests from it, ahead of another handler. An HTTP
 * request is reduced to its path, matched by find, then passed to the overload that takes plain
 * strings, which checks the method and runs the handler. The list has no lock, so registration has
 * to be over before threads start answering.
 */
#include "pwa/server/endpoints.h"

namespace pwa::server {

namespace {

// The path of a request target in origin or absolute form, without its query.
std::string_view target_path(std::string_view target) {
  if (auto scheme_end = target.find("://");
      scheme_end != std::string_view::npos && target.find('/') > scheme_end) {
    auto path_start = target.find('/', scheme_end + 3);
    target = path_start == std::string_view::npos ? "/" : target.substr(path_start);
  }
  return target.substr(0, target.find_first_of("?#"));
}

}  // namespace

void Endpoints::add(const char* path, Method method, Answering answer) {
  // Replacing in place keeps paths unique, so find's first match is the only one.
  for (auto& bound : endpoints_) {
    if (bound.path == path) {
      bound = {path, method, std::move(answer)};
      return;
    }
  }
  endpoints_.push_back({path, method, std::move(answer)});
}

const Endpoints::Bound* Endpoints::find(std::string_view path) const {
  for (const auto& bound : endpoints_) {
    if (bound.path == path) return &bound;
  }
  return nullptr;
}

std::optional<HttpResponse> Endpoints::answer(std::string_view method, std::string_view path,
                                              std::string_view body) const {
  const auto* bound = find(path);
  if (!bound) return std::nullopt;
  if (method != method_name(bound->method)) {
    return HttpResponse{
        405, endpoint_error_json("this endpoint takes " + std::string(method_name(bound->method)))};
  }
  return bound->answer(body);
}

std::optional<Answer> Endpoints::answer(const Request& request) const {
  const auto* bound = find(target_path(request.target()));
  if (!bound) return std::nullopt;
  // HEAD is GET without its body, which the connection leaves out.
  std::string_view method = request.method() == http::verb::head ? "GET" : request.method_string();
  // The path comes from the entry just found, so the second lookup succeeds and the result always
  // holds a value.
  auto answered = answer(method, bound->path, request.body());
  auto answer = text_answer(static_cast<http::status>(answered->status), std::move(answered->body),
                            "application/json");
  // Each answer is the handler's of the moment: no cache keeps it, ours or the browser's.
  answer.add_field("Cache-Control", "no-store");
  if (answered->status == 405) answer.add_field("Allow", method_name(bound->method));
  return answer;
}

// The endpoints are captured by reference and must outlive the returned handler; the wrapped
// handler is moved in and owned.
Handler with_endpoints(const Endpoints& endpoints, Handler handler) {
  return
      [&endpoints, handler = std::move(handler)](const Request& request, const std::string& peer) {
        if (auto answer = endpoints.answer(request)) return std::move(*answer);
        return handler(request, peer);
      };
}

}  // namespace pwa::server
