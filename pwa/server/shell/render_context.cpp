/*
 * Settles a page's requests during a server render without sending anything: an endpoint on the
 * page's own origin answers in place, and every other request gets an error. Either way `done`
 * runs before fetch() returns.
 */
#include "pwa/server/shell/render_context.h"

#include "pwa/engine/server_answers.h"
#include "pwa/html/writer.h"
#include "pwa/server/http/error_log.h"

namespace pwa::server {

using engine::server_answer_json;

namespace {

// "scheme://host" of an address, or "" when it has none.
std::string_view origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  return url.substr(0, url.find('/', scheme_end + 3));
}

}  // namespace

void RenderContext::fail(std::string_view message) {
  detail::report_failure(message);
  log_error("rendering " + page_url_ + ": " + std::string(message));
}

void RenderContext::fetch(HttpRequest request, HttpCallback done) {
  auto origin = origin_of(page_url_);
  std::string_view url = request.url;
  if (endpoints_ && !origin.empty() && url.starts_with(origin) &&
      url.substr(origin.size()).starts_with('/')) {
    auto path = url.substr(origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    if (auto answer = endpoints_(request.method, path, request.body)) {
      answers_ += answers_.empty() ? '[' : ',';
      // Recorded before the answer is moved into `done`.
      answers_ += server_answer_json(request.method, path, request.body, *answer);
      return done(std::move(*answer));
    }
  }
  done(Error{"no requests are sent while rendering on the server"});
}

}  // namespace pwa::server
