#include "pwa/server/site.h"

#include <algorithm>
#include <boost/url/parse.hpp>

#include "pwa/server/compression.h"
#include "pwa/server/content_type.h"
#include "pwa/server/page_document.h"
#include "pwa/server/shell_resources.h"
#include "pwa/server/static_folder.h"
#include "pwa/server/version.h"

namespace pwa::server {

namespace {

bool is_one_of(const std::vector<std::string>& paths, std::string_view path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

Response text_response(const Request& request, http::status status, std::string body,
                       std::string_view content_type) {
  Response response{status, request.version()};
  response.set(http::field::content_type, content_type);
  response.body() = std::move(body);
  return response;
}

Response not_found(const Request& request) {
  return text_response(request, http::status::not_found, "404 page not found\n",
                       "text/plain; charset=utf-8");
}

// An answer that stays the same while the process runs: compressed once, then from memory.
Response constant(const Request& request, std::string_view key, const std::string& body,
                  std::string_view content_type) {
  auto response = text_response(request, http::status::ok, body, content_type);
  mark_cacheable(response, key);
  return response;
}

}  // namespace

Site::Site(const Router& router, Shell shell, std::filesystem::path static_root)
    : router_(router), settings_(std::move(shell)), static_folder_(std::move(static_root)) {}

const Site::Generated& Site::generated() {
  std::call_once(initialised_, [this] {
    Generated g;
    g.shell = settings_.resolved();
    if (g.shell.version.empty()) g.shell.version = new_version();
    g.etag = "\"" + g.shell.version + "\"";
    g.manifest = web_app_manifest(g.shell);
    g.loader = loader_script(g.shell);
    g.worker = worker_script(g.shell);
    g.style_sheet = shell_style_sheet(g.shell);
    generated_ = std::move(g);
  });
  return generated_;
}

Response Site::handle(const Request& request) {
  const auto& g = generated();
  Response response;
  auto if_none_match = request.find(http::field::if_none_match);
  if (if_none_match != request.end() && if_none_match->value() == g.etag) {
    response = Response{http::status::not_modified, request.version()};
  } else {
    response = answer(request, g);
  }
  response.set(http::field::cache_control, "no-cache");
  response.set(http::field::etag, g.etag);
  return response;
}

Response Site::answer(const Request& request, const Generated& g) {
  // Proxies may send the absolute form ("http://host/about"): it is routed by its path too.
  auto target = boost::urls::parse_origin_form(request.target());
  if (!target) target = boost::urls::parse_absolute_uri(request.target());
  if (!target) return not_found(request);
  std::string path = target->path().empty() ? std::string(1, '/') : std::string(target->path());

  if (path.starts_with("/web/")) return static_file(std::string_view(path).substr(5), request);
  if (path == "/app.js" || is_one_of(g.shell.loader_aliases, path)) {
    return constant(request, "shell:/app.js", g.loader, "text/javascript; charset=utf-8");
  }
  if (path == "/app.wasm" || is_one_of(g.shell.wasm_aliases, path))
    return static_file("app.wasm", request);
  if (path == support_script_path) return static_file("app-runtime.js", request);
  if (path == "/app-worker.js") {
    return constant(request, "shell:/app-worker.js", g.worker, "text/javascript; charset=utf-8");
  }
  if (path == "/manifest.webmanifest" || path == "/manifest.json") {
    return constant(request, "shell:/manifest", g.manifest, "application/manifest+json");
  }
  if (path == "/app.css") {
    return constant(request, "shell:/app.css", g.style_sheet, "text/css; charset=utf-8");
  }
  if (path == "/robots.txt" || path == "/sitemap.xml" || path == "/ads.txt") {
    return static_file(std::string_view(path).substr(1), request);
  }
  return page(path, request, g);
}

Response Site::static_file(std::string_view decoded, const Request& request) {
  auto file = static_folder_.read(decoded);
  if (!file) return not_found(request);
  auto content_type = file->content_type.empty() ? std::string(sniff_content_type(file->content))
                                                 : file->content_type;
  auto response = text_response(request, http::status::ok, std::move(file->content), content_type);
  mark_cacheable(response, file->cache_key);
  return response;
}

Response Site::page(std::string_view path, const Request& request, const Generated& g) {
  auto component = router_.page_for(path);
  if (!component) return not_found(request);
  // og:url names the address as requested (an absolute-form target is that address itself);
  // the document writer escapes it like any attribute.
  std::string url;
  if (request.target().starts_with('/')) {
    url = "http://";
    url += request[http::field::host];
  }
  url += request.target();
  return text_response(request, http::status::ok,
                       page_document(g.shell, url, Node(std::move(component))),
                       "text/html; charset=utf-8");
}

std::vector<std::string> Site::export_paths() const {
  std::vector<std::string> paths = {
      "/",   support_script_path, "/app.js", "/app-worker.js", "/manifest.webmanifest", "/app.css",
      "/web"};
  for (auto& route : router_.paths()) paths.push_back(route);
  return paths;
}

}  // namespace pwa::server
