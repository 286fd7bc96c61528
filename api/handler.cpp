#include "api/handler.h"

#include <malloc.h>

#include <boost/beast/core/string.hpp>
#include <string_view>

#include "api/comment_form.h"
#include "api/comment_list.h"
#include "entity/api_contract.h"
#include "pwa/base/text.h"
#include "pwa/json/records.h"
#include "pwa/server/http/error_log.h"
#include "pwa/server/http/later_answer.h"

namespace api {

namespace api_contract = orbelune::api_contract;

namespace {

namespace http = pwa::server::http;
using pwa::server::Request;
using pwa::server::Response;

Response answer(const Request& request, http::status status, std::string_view content_type,
                std::string body) {
  Response response{status, request.version()};
  response.set(http::field::content_type, content_type);
  // The lists change with every comment; a browser must ask again rather than reuse one.
  response.set(http::field::cache_control, "no-cache");
  response.body() = std::move(body);
  return response;
}

Response text(const Request& request, http::status status, std::string body) {
  return answer(request, status, "text/plain; charset=utf-8", std::move(body));
}

Response json(const Request& request, std::string body) {
  return answer(request, http::status::ok, "application/json", std::move(body));
}

// A list's answer with `bytes` as its body, shared rather than copied, and `key`, which changes
// whenever the bytes do, as its constant key.
pwa::server::Answer shared_json(const Request& request, std::shared_ptr<const std::string> bytes,
                                std::string key) {
  pwa::server::Answer answer = json(request, "");
  answer.bytes = std::move(bytes);
  answer.constant_key = std::move(key);
  return answer;
}

std::string_view path_of(const Request& request) {
  std::string_view target = request.target();
  return target.substr(0, target.find('?'));
}

// A failure of the store is the API's fault, not the visitor's: answered plainly, and logged.
Response internal_error(const Request& request) {
  return text(request, http::status::internal_server_error, "500 internal server error\n");
}

Response failure(const Request& request, const std::string& error) {
  pwa::server::log_error("api: " + error);
  return internal_error(request);
}

bool reads(const Request& request) {
  return request.method() == http::verb::get || request.method() == http::verb::head;
}

// The media type alone: parameters such as a charset change nothing for JSON.
bool sent_as_json(const Request& request) {
  auto type = request.find(http::field::content_type);
  if (type == request.end()) return false;
  std::string_view value = type->value();
  return boost::beast::iequals(pwa::trim(value.substr(0, value.find(';'))), "application/json");
}

}  // namespace

ApiHandler::ApiHandler(Store& store, RateLimiter& limiter, OnlineChecker& checker, Cors cors,
                       TrustedProxies proxies, const ListFilter& list_filter)
    : store_(store),
      limiter_(limiter),
      checker_(checker),
      cors_(std::move(cors)),
      proxies_(std::move(proxies)) {
  lists_ = [this](const Request& request, const std::string&) { return list(request); };
  if (list_filter) lists_ = list_filter(std::move(lists_));
}

pwa::server::Answer ApiHandler::handle(const Request& request, const std::string& peer) const {
  ClientAnswer answer = route(request, proxies_.client(request, peer));
  // A later answer is made after this returns, so it is given its CORS fields beforehand.
  if (answer.later) return pwa::server::Answer::given_later(std::move(answer.later));
  // After the list filter, which keeps what it makes of a list for every origin alike.
  if (answer.shared) {
    cors_.apply(request, *answer.shared);
    return std::move(*answer.shared);
  }
  cors_.apply(request, answer.now);
  return std::move(answer.now);
}

ClientAnswer ApiHandler::route(const Request& request, const std::string& client) const {
  std::string_view path = path_of(request);

  const char* allow = nullptr;
  if (path == api_contract::comment_path) {
    if (reads(request)) return served_list(request, client);
    if (request.method() == http::verb::post) return post_comment(request, client);
    allow = "GET, HEAD, POST, OPTIONS";
  } else if (path == api_contract::comment_digest_path) {
    if (reads(request)) return comment_digest(request);
    allow = "GET, HEAD, OPTIONS";
  } else if (path == api_contract::blogpost_path) {
    if (reads(request)) return served_list(request, client);
    allow = "GET, HEAD, OPTIONS";
  } else if (path == api_contract::check_online_path) {
    if (request.method() == http::verb::post) return check_online(request);
    allow = "POST, OPTIONS";
  } else {
    return text(request, http::status::not_found, "404 page not found\n");
  }
  if (request.method() == http::verb::options) return cors_.preflight(request);
  Response response = text(request, http::status::method_not_allowed, "405 method not allowed\n");
  response.set(http::field::allow, allow);
  return response;
}

ClientAnswer ApiHandler::served_list(const Request& request, const std::string& client) const {
  if (request.count(http::field::accept_encoding) == 0) return lists_(request, client);
  // The first request for a new list in an encoding makes the form the filter keeps; requests
  // that come meanwhile wait for it instead of each making one of their own, which for a list
  // of megabytes takes several times its size in working memory on every serving thread.
  std::lock_guard lock(encoding_mutex_);
  return lists_(request, client);
}

pwa::server::Answer ApiHandler::list(const Request& request) const {
  return path_of(request) == api_contract::comment_path ? comment_list(request)
                                                        : post_list(request);
}

pwa::server::Answer ApiHandler::comment_list(const Request& request) const {
  auto list = store_.comments();
  if (!list) return failure(request, list.error());
  // The digest names the bytes exactly, so it is the key of everything made of them.
  std::shared_ptr<const CommentList> published = std::move(*list);
  // A new list was just built from one record per comment, freed again in the arena of
  // whichever thread built it, where glibc would keep them for that thread alone.
  if (last_list_.exchange(published.get()) != published.get()) ::malloc_trim(0);
  std::string key = "/comment " + published->digest_line;
  return shared_json(request, std::shared_ptr<const std::string>(published, &published->json),
                     std::move(key));
}

Response ApiHandler::comment_digest(const Request& request) const {
  auto list = store_.comments();
  if (!list) return failure(request, list.error());
  return text(request, http::status::ok, (*list)->digest_line);
}

Response ApiHandler::post_comment(const Request& request, const std::string& client) const {
  // Any page on the web can make its visitors' browsers post a form here, and a text/plain
  // post needs no preflight; but the browser names the page's origin, and the site's own
  // pages always send JSON.
  auto origin = request.find(http::field::origin);
  if (origin != request.end() && !cors_.allowed(origin->value())) {
    return text(request, http::status::forbidden,
                "comments are taken only from the site's own pages\n");
  }
  if (!sent_as_json(request)) {
    return text(request, http::status::unsupported_media_type,
                "a comment is sent as application/json\n");
  }
  if (request.body().size() > max_comment_body_bytes) {
    return text(request, http::status::payload_too_large,
                "a comment is at most " + std::to_string(max_comment_body_bytes) + " bytes\n");
  }
  auto comment = read_comment_form(request.body());
  if (!comment) return text(request, http::status::bad_request, comment.error() + "\n");
  // Only comments that would be stored count, so a visitor's typing mistakes cost nothing.
  if (!limiter_.try_acquire(client)) {
    Response response = text(request, http::status::too_many_requests,
                             "too many comments from your address; try again in a minute\n");
    response.set(
        http::field::retry_after,
        std::to_string(std::chrono::ceil<std::chrono::seconds>(limiter_.window()).count()));
    return response;
  }
  auto stored = store_.add_comment(*comment);
  if (!stored) {
    // Not stored (a full disk, say): the visitor may try again without losing a turn.
    limiter_.give_back(client);
    // A lost database file was logged once, when the store found it gone, not once a post.
    if (store_.file_lost()) return internal_error(request);
    post_failures_.failed(stored.error());
    return internal_error(request);
  }
  post_failures_.succeeded();
  if (on_comment_stored_) on_comment_stored_(*stored);
  return text(request, http::status::ok, "ok");
}

pwa::server::Answer ApiHandler::post_list(const Request& request) const {
  auto posts = store_.posts_json();
  if (!posts) return failure(request, posts.error());
  std::shared_ptr<const Posts> kept;
  {
    std::lock_guard lock(posts_mutex_);
    if (!posts_ || *posts_->json != *posts) {
      auto digest = sha256_line(*posts);
      if (!digest) return failure(request, digest.error());
      posts_ = std::make_shared<const Posts>(
          Posts{std::make_shared<const std::string>(std::move(*posts)), "/blogpost " + *digest});
    }
    kept = posts_;
  }
  return shared_json(request, kept->json, kept->key);
}

ClientAnswer ApiHandler::check_online(const Request& request) const {
  auto document = pwa::parse_json(request.body());
  if (!document) return text(request, http::status::bad_request, document.error() + "\n");
  if (!document->is_object()) {
    return text(request, http::status::bad_request,
                std::string("json: cannot unmarshal ") + pwa::json_type_name(*document) +
                    " into an online check\n");
  }
  std::string address;
  if (auto read = pwa::read_member(*document, api_contract::check_online_url_field, "online check",
                                   address);
      !read) {
    return text(request, http::status::bad_request, read.error() + "\n");
  }
  auto status = [](bool online) {
    std::string body;
    pwa::JsonObjectWriter writer(body);
    writer.boolean(api_contract::check_online_status_field, online);
    writer.close();
    return body;
  };
  // The answer's fields are made now, while the request is at hand; the look that ends later
  // only fills in the status. It captures nothing of this handler, which may be gone by then.
  Response waiting = json(request, "");
  cors_.apply(request, waiting);
  auto later = std::make_shared<pwa::server::LaterAnswer>();
  auto known = checker_.online(address, [later, waiting, status](bool online) mutable {
    waiting.body() = status(online);
    later->give(std::move(waiting));
  });
  if (known) return json(request, status(*known));
  return later;
}

}  // namespace api
