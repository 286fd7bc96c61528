#pragma once

// The API's answers, one request at a time, without a socket:
//   GET  /comment      the guestbook, newest first, as JSON
//   GET  /commenthash  the SHA-256 of exactly what GET /comment gives now, as a hex line
//   POST /comment      a new comment (a JSON object of at most 8 KiB)
//   GET  /blogpost     the blog's posts, newest first, as JSON
//   POST /checkonline  {"url": "..."}: whether that allow-listed site is online
// and preflight answers (OPTIONS) for the site's own origins. Every answer is given at once
// except a check whose look is still to be made, which is given later, when the look ends.
//
// The two lists are answered with the bytes the store published, shared by every answer until
// the list changes: a client that stops reading holds a reference, never a copy. They alone pass
// through the list filter (the site's compression layer), which keeps what it makes of them
// under a key that changes with their bytes.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "api/cors.h"
#include "api/online_check.h"
#include "api/rate_limit.h"
#include "api/store.h"
#include "api/trusted_proxies.h"
#include "pwa/server/http/answer.h"
#include "pwa/server/http/failure_run.h"
#include "pwa/server/http/later_answer.h"

namespace api {

constexpr std::size_t max_comment_body_bytes = 8 * 1024;

// What the lists' answers pass through on their way out: given the handler that makes them, the
// handler that serves them. No filter serves them as they are made.
using ListFilter = std::function<pwa::server::Handler(pwa::server::Handler)>;

class ApiHandler {
 public:
  ApiHandler(Store& store, RateLimiter& limiter, OnlineChecker& checker, Cors cors,
             TrustedProxies proxies = {}, const ListFilter& list_filter = nullptr);
  // The list filter's handler refers to this one.
  ApiHandler(const ApiHandler&) = delete;
  ApiHandler& operator=(const ApiHandler&) = delete;

  // `peer` is the asking peer's address; the comment rate limit counts by the client behind
  // it, which is the peer itself unless the peer is a trusted proxy.
  pwa::server::Answer handle(const pwa::server::Request& request, const std::string& peer) const;

  // Told of each comment once it is stored, before it is answered; it must not wait.
  void on_comment_stored(std::function<void(const orbelune::entity::Comment&)> listener) {
    on_comment_stored_ = std::move(listener);
  }

 private:
  pwa::server::Answer route(const pwa::server::Request& request, const std::string& client) const;
  pwa::server::Answer served_list(const pwa::server::Request& request,
                                  const std::string& client) const;
  pwa::server::Answer list(const pwa::server::Request& request) const;
  pwa::server::Answer comment_list() const;
  pwa::server::Answer comment_digest() const;
  pwa::server::Answer post_comment(const pwa::server::Request& request,
                                   const std::string& client) const;
  pwa::server::Answer post_list() const;
  pwa::server::Answer check_online(const pwa::server::Request& request) const;

  Store& store_;
  RateLimiter& limiter_;
  OnlineChecker& checker_;
  const Cors cors_;
  const TrustedProxies proxies_;
  pwa::server::Handler lists_;
  mutable std::mutex encoding_mutex_;
  mutable std::atomic<const CommentList*> last_list_{nullptr};
  // The posts' JSON as last answered, under its key: the same bytes read again are shared with
  // the answers still sending them rather than held once more.
  struct Posts {
    std::shared_ptr<const std::string> json;
    std::string key;
  };
  mutable std::mutex posts_mutex_;
  mutable std::shared_ptr<const Posts> posts_;
  // A full disk fails every post: told when storing starts failing and when it works again.
  mutable pwa::server::FailureRun post_failures_{"api: storing a comment", "comment"};
  std::function<void(const orbelune::entity::Comment&)> on_comment_stored_;
};

}  // namespace api
