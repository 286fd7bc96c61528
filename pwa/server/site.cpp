#include "pwa/server/site.h"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>
#include <charconv>
#include <iterator>
#include <optional>

#include "pwa/server/encoding/compression.h"
#include "pwa/server/endpoints.h"
#include "pwa/server/files/site_address_files.h"
#include "pwa/server/files/static_folder.h"
#include "pwa/server/http/content_type.h"
#include "pwa/server/http/plain_answer.h"
#include "pwa/server/http/whole_file.h"
#include "pwa/server/shell/page_document.h"
#include "pwa/server/shell/render_context.h"
#include "pwa/server/shell/shell_resources.h"
#include "pwa/server/shell/version.h"

namespace pwa::server {

namespace {

bool is_one_of(const std::vector<std::string>& paths, std::string_view path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Out of descriptors or memory for a moment: the file may well be there, so the visitor is told
// to come back, never that it is missing, and nothing on the way keeps this answer.
Answer unavailable() {
  auto answer = plain_answer(http::status::service_unavailable);
  answer.add_field("Retry-After", "1");
  answer.add_field("Cache-Control", "no-store");
  return answer;
}

// An answer that stays the same while the process runs: compressed once, then from memory.
Answer constant(std::string_view key, const std::string& body, std::string_view content_type) {
  auto answer = text_answer(http::status::ok, body, content_type);
  answer.constant_key = key;
  return answer;
}

// RFC 9110 §9.1: a method the site knows but does not allow is 405 with the ones it does; one
// it does not know at all is 501, as nginx answers both.
std::optional<Answer> refused_method(const Request& request) {
  auto method = request.method();
  if (method == http::verb::get || method == http::verb::head) return std::nullopt;
  if (method == http::verb::unknown) return plain_answer(http::status::not_implemented);
  auto answer = plain_answer(http::status::method_not_allowed);
  answer.add_field("Allow", "GET, HEAD");
  return answer;
}

// A file answered from disk starts with these; what is read of it here is its first bytes
// only, when its name does not tell its type. Smaller ones kept in memory are written from
// there, as the kept encoded forms are below the same size.
constexpr std::uint64_t sendfile_size = kept_as_file_size;

}  // namespace

Site::Site(const Router& router, Shell shell, std::filesystem::path static_root,
           std::filesystem::path content_root)
    : router_(router),
      settings_(std::move(shell)),
      static_folder_(std::vector{std::move(content_root), std::move(static_root)}) {}

const Site::Generated& Site::generated() {
  std::call_once(initialised_, [this] {
    Generated g;
    g.shell = settings_.resolved();
    if (g.shell.version.empty()) g.shell.version = new_version();
    g.etag = version_etag(g.shell.version);
    g.manifest = web_app_manifest(g.shell);
    g.loader = loader_script(g.shell);
    g.worker = worker_script(g.shell);
    g.style_sheet = shell_style_sheet(g.shell);
    // The page's head asks for these too, but only once it has been parsed.
    g.preload = std::string("<") + wasm_path + ">; rel=preload; as=fetch; crossorigin";
    g.preload += std::string(", <") + style_sheet_path + ">; rel=preload; as=style";
    for (const auto& style : g.shell.styles)
      g.preload += ", <" + style + ">; rel=preload; as=style";
    for (auto& file : static_folder_.list()) g.files_at_start.emplace(file.relative, file.identity);
    generated_ = std::move(g);
  });
  return generated_;
}

Answer Site::handle(const Request& request) {
  const auto& g = generated();
  Answer answer;
  std::string etag = g.etag;
  auto if_none_match = request.find(http::field::if_none_match);
  bool conditional = if_none_match != request.end();
  if (auto refused = refused_method(request)) {
    answer = std::move(*refused);
  } else if (auto address = locate(request.target()); address.kind == Address::Kind::file) {
    // A file's tag is that of what it holds now, looked up without reading it for a
    // conditional request; its answer carries the tag of the bytes it sends.
    auto relative = safe_relative_path(address.file);
    std::optional<ListedFile> found;
    std::optional<std::string> now;
    if (conditional && !relative) now = g.etag;  // refused: a 404 whatever the folder holds
    if (conditional && relative) {
      found = static_folder_.identify(address.file);
      std::optional<FileIdentity> identity;
      if (found) identity = found->identity;
      now = file_etag(relative->string(), identity, g);
    }
    if (now && if_none_match->value() == *now) {
      answer = Answer(http::status::not_modified);
      // Holds only while the file stays as it is, or missing while it was missing.
      answer.source = found ? found->path : static_folder_.locate(address.file);
      if (found) answer.source_identity = found->identity;
      if (found) answer.source_shadows = found->shadows;
    } else {
      answer = this->answer(request, address, g);
      if (relative && answer.status == http::status::ok && answer.source) {
        etag = file_etag(relative->string(), answer.source_identity, g).value_or(g.etag);
      }
    }
  } else if (conditional && if_none_match->value() == g.etag) {
    answer = Answer(http::status::not_modified);
  } else {
    answer = this->answer(request, address, g);
  }
  // Only the edit loop's status and the pages that hold endpoints' answers say otherwise: they
  // change from one request to the next, so no cache keeps them and no version names them (the
  // edit loop's status names one itself: the page it is asked by reloads on another).
  if (!answer.has_field("Cache-Control")) answer.add_field("Cache-Control", "no-cache");
  if (answer.field("Cache-Control") != "no-store") answer.add_field("ETag", etag);
  return answer;
}

std::optional<std::string> Site::file_etag(const std::string& relative,
                                           const std::optional<FileIdentity>& identity,
                                           const Generated& g) const {
  auto at_start = g.files_at_start.find(relative);
  bool present_at_start = at_start != g.files_at_start.end();
  if (!identity) {
    // Missing now: confirmed only when it was missing at the start too, so that a copy of a
    // removed file's bytes is never.
    if (present_at_start) return std::nullopt;
    return g.etag;
  }
  if (present_at_start && at_start->second == *identity) return g.etag;
  // Tells every version of the file apart without reading it, and is never the version.
  std::string tag = "\"" + g.shell.version;
  for (auto part : {identity->size, static_cast<std::uint64_t>(identity->modified_ns),
                    identity->inode, identity->device}) {
    char digits[16];
    auto end = std::to_chars(std::begin(digits), std::end(digits), part, 16).ptr;
    tag += '-';
    tag.append(digits, end);
  }
  tag += '"';
  return tag;
}

namespace {

bool starts_with_scheme(std::string_view target, std::string_view scheme) {
  return target.size() > scheme.size() &&
         boost::beast::iequals(target.substr(0, scheme.size()), scheme);
}

// The percent-decoded path of a target in origin or absolute form, or nothing when the path
// itself is malformed. Whatever follows '?' is left alone: browsers send characters there
// ('[', '{', '|', '^', '`', a stray '%') that a strict parser refuses.
std::optional<std::string> target_path(std::string_view target) {
  if (starts_with_scheme(target, "http://") || starts_with_scheme(target, "https://")) {
    auto authority = target.find("//") + 2;
    auto path_start = target.find_first_of("/?#", authority);
    target = path_start == std::string_view::npos ? std::string_view{} : target.substr(path_start);
  } else if (!target.starts_with('/')) {
    return std::nullopt;
  }
  auto path = target.substr(0, target.find_first_of("?#"));
  if (path.empty()) return std::string(1, '/');
  auto parsed = boost::urls::parse_origin_form(path);
  if (!parsed) return std::nullopt;
  return std::string(parsed->path());
}

}  // namespace

Site::Address Site::locate(std::string_view target) const {
  Address address;
  auto path = target_path(target);
  if (!path) return address;
  address.path = std::move(*path);
  const auto& p = address.path;
  auto file = [&](std::string name) {
    address.kind = Address::Kind::file;
    address.file = std::move(name);
    return address;
  };
  if (p.starts_with("/web/")) return file(p.substr(5));
  if (p == wasm_alias_path || is_one_of(settings_.wasm_aliases, p)) return file("app.wasm");
  if (p == support_script_path) return file("app-runtime.js");
  if (p == "/robots.txt" || p == "/sitemap.xml" || p == "/ads.txt") return file(p.substr(1));
  if (p == loader_path || is_one_of(settings_.loader_aliases, p) || p == worker_path ||
      (p == dev_status_path && settings_.reload_on_new_version) || p == manifest_path ||
      p == manifest_alias_path || p == style_sheet_path) {
    address.kind = Address::Kind::shell;
    return address;
  }
  address.kind = Address::Kind::page;
  return address;
}

Answer Site::answer(const Request& request, const Address& address, const Generated& g) {
  const auto& path = address.path;
  switch (address.kind) {
    case Address::Kind::none:
      return plain_answer(http::status::not_found);
    case Address::Kind::file:
      if (names_site_address(path)) return addressed_file(address.file, request);
      return static_file(address.file);
    case Address::Kind::page:
      return page(path, request, g);
    case Address::Kind::shell:
      break;
  }
  if (path == loader_path || is_one_of(g.shell.loader_aliases, path)) {
    return constant(std::string("shell:") + loader_path, g.loader,
                    "text/javascript; charset=utf-8");
  }
  if (path == worker_path) {
    return constant(std::string("shell:") + worker_path, g.worker,
                    "text/javascript; charset=utf-8");
  }
  if (path == style_sheet_path) {
    return constant(std::string("shell:") + style_sheet_path, g.style_sheet,
                    "text/css; charset=utf-8");
  }
  if (path == dev_status_path) return dev_status(g);
  return constant("shell:/manifest", g.manifest, "application/manifest+json");
}

// Read at every request: the edit loop rewrites the file while the server runs.
Answer Site::dev_status(const Generated& g) {
  std::optional<std::string> status;
  if (!g.shell.dev_status_file.empty()) status = read_whole_file(g.shell.dev_status_file);
  auto answer = plain_answer(http::status::ok, status.value_or("styles 0\n"));
  answer.add_field("Cache-Control", "no-store");
  // Kept by no cache, yet tagged: the open page reloads when the tag is another version's.
  answer.add_field("ETag", g.etag);
  return answer;
}

Answer Site::static_file(const std::string& decoded) {
  ReadFailure failure{};
  auto file = static_folder_.read(decoded, failure);
  if (!file) {
    return failure == ReadFailure::out_of_resources ? unavailable()
                                                    : plain_answer(http::status::not_found);
  }
  Answer answer;
  std::string content_type = file->content_type;
  // Small files go from memory; larger ones are handed to the kernel from disk.
  if (file->content && file->identity.size < sendfile_size) {
    answer.set_body(file->content);
    if (content_type.empty()) content_type = sniff_content_type(*file->content);
  } else {
    answer.set_body(file->file);
    if (content_type.empty())
      content_type = sniff_content_type(file->file->first_bytes(sniffed_length));
  }
  answer.add_field("Content-Type", content_type);
  answer.constant_key = file->cache_key;
  answer.ranges = true;
  answer.source = file->path;
  answer.source_identity = file->identity;
  answer.source_shadows = file->shadows;
  return answer;
}

// Not kept compressed under the file's key: its bytes differ with the address asked at.
Answer Site::addressed_file(const std::string& decoded, const Request& request) {
  auto answer = static_file(decoded);
  if (answer.status != http::status::ok) return answer;
  std::string content = answer.bytes() ? *answer.bytes() : to_response(answer).body();
  answer.set_body(std::make_shared<const std::string>(with_site_address(
      "/" + decoded, content, public_origin_.empty() ? request_origin(request) : public_origin_)));
  answer.constant_key.clear();
  // Its bytes differ by address under one ETag, which an If-Range could not tell apart.
  answer.ranges = false;
  return answer;
}

Answer Site::page(std::string_view path, const Request& request, const Generated& g) {
  auto routed = router_.route_for(path);
  if (!routed.page) return plain_answer(http::status::not_found);
  // og:url names the address as requested; the document writer escapes it like any attribute.
  // A target in absolute form names its own authority.
  std::string_view target = request.target();
  std::string url;
  bool absolute = starts_with_scheme(target, "http://") || starts_with_scheme(target, "https://");
  if (!public_origin_.empty()) {
    if (absolute) {
      auto path_start = target.find_first_of("/?#", target.find("//") + 2);
      target = path_start == std::string_view::npos ? "/" : target.substr(path_start);
      target = target.substr(0, target.find('#'));
    }
    url = public_origin_;
    if (!target.starts_with('/')) url += '/';
    url += target;
  } else if (absolute) {
    url = target.substr(0, target.find('#'));
  } else {
    url = "http://";
    url += request[http::field::host];
    url += target;
  }
  LocalEndpoints endpoints;
  if (endpoints_) {
    endpoints = [this](std::string_view method, std::string_view endpoint, std::string_view body) {
      return endpoints_->answer(method, endpoint, body);
    };
  }
  RenderContext context(url, std::move(routed.params), std::move(endpoints));
  auto document = page_document(g.shell, url, Node(std::move(routed.page)), context);
  bool found = routed.kind != RouteKind::not_found && !context.page_not_found();
  auto answer = text_answer(found ? http::status::ok : http::status::not_found, std::move(document),
                            "text/html; charset=utf-8");
  answer.add_field("Link", g.preload);
  if (!context.answers_json().empty()) answer.add_field("Cache-Control", "no-store");
  if (!g.shell.content_security_policy.empty()) {
    answer.add_field("Content-Security-Policy", g.shell.content_security_policy);
  }
  return answer;
}

std::vector<std::string> Site::export_paths() const {
  std::vector<std::string> paths = {"/",           support_script_path, loader_path, worker_path,
                                    manifest_path, style_sheet_path,    "/web"};
  for (auto& route : router_.paths()) paths.push_back(route);
  // The files for crawlers, only where the folder has them: a copy holds no 404 under their name.
  for (std::string name : {"robots.txt", "sitemap.xml", "ads.txt"}) {
    auto file = static_folder_.read(name);
    if (file) paths.push_back("/" + name);
  }
  return paths;
}

}  // namespace pwa::server
