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
#include "pwa/server/http/plain_answer.h"

namespace api {

namespace api_contract = orbelune::api_contract;

namespace {

namespace http = pwa::server::http;
using pwa::server::Answer;
using pwa::server::Request;

// The lists change with every comment; a browser must ask again rather than reuse one.
Answer not_reused(Answer answer) {
  answer.add_field("Cache-Control", "no-cache");
  return answer;
}

Answer text(http::status status, std::string body) {
  return not_reused(pwa::server::plain_answer(status, std::move(body)));
}

Answer plain(http::status status) {
  return not_reused(pwa::server::plain_answer(status));
}

Answer json(std::string body) {
  return not_reused(
      pwa::server::text_answer(http::status::ok, std::move(body), "application/json"));
}

// A list's answer with `bytes` as its body, shared rather than copied, and `key`, which changes
// whenever the bytes do, as its constant key.
Answer shared_json(std::shared_ptr<const std::string> bytes, std::string key) {
  Answer answer = json("");
  answer.set_body(std::move(bytes));
  answer.constant_key = std::move(key);
  return answer;
}

std::string_view path_of(const Request& request) {
  std::string_view target = request.target();
  return target.substr(0, target.find('?'));
}

// A failure of the store is the API's fault, not the visitor's: answered plainly, and logged.
Answer failure(const std::string& error) {
  pwa::server::log_error("api: " + error);
  return plain(http::status::internal_server_error);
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

Answer ApiHandler::handle(const Request& request, const std::string& peer) const {
  Answer answer = route(request, proxies_.client(request, peer));
  // A later answer is made after this returns, so it is given its CORS fields beforehand.
  if (answer.later()) return answer;
  // After the list filter, which keeps what it makes of a list for every origin alike.
  cors_.apply(request, answer);
  return answer;
}

Answer ApiHandler::route(const Request& request, const std::string& client) const {
  std::string_view path = path_of(request);

  const char* allow = nullptr;
  if (path == api_contract::comment_path) {
    if (reads(request)) return served_list(request, client);
    if (request.method() == http::verb::post) return post_comment(request, client);
    allow = "GET, HEAD, POST, OPTIONS";
  } else if (path == api_contract::comment_digest_path) {
    if (reads(request)) return comment_digest();
    allow = "GET, HEAD, OPTIONS";
  } else if (path == api_contract::blogpost_path) {
    if (reads(request)) return served_list(request, client);
    allow = "GET, HEAD, OPTIONS";
  } else if (path == api_contract::check_online_path) {
    if (request.method() == http::verb::post) return check_online(request);
    allow = "POST, OPTIONS";
  } else {
    return plain(http::status::not_found);
  }
  if (request.method() == http::verb::options) return cors_.preflight(request);
  Answer refused = plain(http::status::method_not_allowed);
  refused.add_field("Allow", allow);
  return refused;
}

Answer ApiHandler::served_list(const Request& request, const std::string& client) const {
  if (request.count(http::field::accept_encoding) == 0) return lists_(request, client);
  // The first request for a new list in an encoding makes the form the filter keeps; requests
  // that come meanwhile wait for it instead of each making one of their own, which for a list
  // of megabytes takes several times its size in working memory on every serving thread.
  std::lock_guard lock(encoding_mutex_);
  return lists_(request, client);
}

Answer ApiHandler::list(const Request& request) const {
  return path_of(request) == api_contract::comment_path ? comment_list() : post_list();
}

Answer ApiHandler::comment_list() const {
  auto list = store_.comments();
  if (!list) return failure(list.error());
  // The digest names the bytes exactly, so it is the key of everything made of them.
  std::shared_ptr<const CommentList> published = std::move(*list);
  // A new list was just built from one record per comment, freed again in the arena of
  // whichever thread built it, where glibc would keep them for that thread alone.
  if (last_list_.exchange(published.get()) != published.get()) ::malloc_trim(0);
  std::string key = "/comment " + published->digest_line;
  return shared_json(std::shared_ptr<const std::string>(published, &published->json),
                     std::move(key));
}

Answer ApiHandler::comment_digest() const {
  auto list = store_.comments();
  if (!list) return failure(list.error());
  return text(http::status::ok, (*list)->digest_line);
}

Answer ApiHandler::post_comment(const Request& request, const std::string& client) const {
  // Any page on the web can make its visitors' browsers post a form here, and a text/plain
  // post needs no preflight; but the browser names the page's origin, and the site's own
  // pages always send JSON.
  auto origin = request.find(http::field::origin);
  if (origin != request.end() && !cors_.allowed(origin->value())) {
    return text(http::status::forbidden, "comments are taken only from the site's own pages\n");
  }
  if (!sent_as_json(request)) {
    return text(http::status::unsupported_media_type, "a comment is sent as application/json\n");
  }
  if (request.body().size() > max_comment_body_bytes) {
    return text(http::status::payload_too_large,
                "a comment is at most " + std::to_string(max_comment_body_bytes) + " bytes\n");
  }
  auto comment = read_comment_form(request.body());
  if (!comment) return text(http::status::bad_request, comment.error() + "\n");
  // Only comments that would be stored count, so a visitor's typing mistakes cost nothing.
  if (!limiter_.try_acquire(client)) {
    Answer refused = text(http::status::too_many_requests,
                          "too many comments from your address; try again in a minute\n");
    refused.add_field(
        "Retry-After",
        std::to_string(std::chrono::ceil<std::chrono::seconds>(limiter_.window()).count()));
    return refused;
  }
  auto stored = store_.add_comment(*comment);
  if (!stored) {
    // Not stored (a full disk, say): the visitor may try again without losing a turn.
    limiter_.give_back(client);
    // A lost database file was logged once, when the store found it gone, not once a post.
    if (store_.file_lost()) return plain(http::status::internal_server_error);
    post_failures_.failed(stored.error());
    return plain(http::status::internal_server_error);
  }
  post_failures_.succeeded();
  if (on_comment_stored_) on_comment_stored_(*stored);
  return text(http::status::ok, "ok");
}

Answer ApiHandler::post_list() const {
  auto posts = store_.posts_json();
  if (!posts) return failure(posts.error());
  std::shared_ptr<const Posts> kept;
  {
    std::lock_guard lock(posts_mutex_);
    if (!posts_ || *posts_->json != *posts) {
      auto digest = sha256_line(*posts);
      if (!digest) return failure(digest.error());
      posts_ = std::make_shared<const Posts>(
          Posts{std::make_shared<const std::string>(std::move(*posts)), "/blogpost " + *digest});
    }
    kept = posts_;
  }
  return shared_json(kept->json, kept->key);
}

Answer ApiHandler::check_online(const Request& request) const {
  auto document = pwa::parse_json(request.body());
  if (!document) return text(http::status::bad_request, document.error() + "\n");
  if (!document->is_object()) {
    return text(http::status::bad_request, std::string("json: cannot unmarshal ") +
                                               pwa::json_type_name(*document) +
                                               " into an online check\n");
  }
  std::string address;
  if (auto read = pwa::read_member(*document, api_contract::check_online_url_field, "online check",
                                   address);
      !read) {
    return text(http::status::bad_request, read.error() + "\n");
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
  Answer waiting = json("");
  cors_.apply(request, waiting);
  auto later = std::make_shared<pwa::server::LaterAnswer>();
  auto known = checker_.online(address, [later, waiting, status](bool online) mutable {
    waiting.set_body(std::make_shared<const std::string>(status(online)));
    later->give(std::move(waiting));
  });
  if (known) return json(status(*known));
  return Answer::given_later(std::move(later));
}

}  // namespace api
