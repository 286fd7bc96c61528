#include "pwa/server/render_context.h"

#include "pwa/server/endpoints.h"

namespace pwa::server {

namespace {

// "scheme://host" of an address, or "" when it has none.
std::string_view origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  return url.substr(0, url.find('/', scheme_end + 3));
}

}  // namespace

void RenderContext::fetch(HttpRequest request, HttpCallback done) {
  auto origin = origin_of(page_url_);
  std::string_view url = request.url;
  if (endpoints_ && !origin.empty() && url.starts_with(origin) &&
      url.substr(origin.size()).starts_with('/')) {
    auto path = url.substr(origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    if (auto answer = endpoints_->answer(request.method, path, request.body)) {
      return done(std::move(*answer));
    }
  }
  done(Error{"no requests are sent while rendering on the server"});
}

}  // namespace pwa::server
