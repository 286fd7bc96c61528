#pragma once

// The API's answers, one request at a time, without a socket:
//   GET  /comment      the guestbook, newest first, as JSON
//   GET  /commenthash  the SHA-256 of exactly what GET /comment gives now, as a hex line
//   POST /comment      a new comment (a JSON object of at most 8 KiB)
//   GET  /blogpost     the blog's posts, newest first, as JSON
//   POST /checkonline  {"url": "..."}: whether that allow-listed site is online
// and preflight answers (OPTIONS) for the site's own origins. Every answer is given at once
// except a check whose look is still to be made, which is given later, when the look ends.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "api/cors.h"
#include "api/online_check.h"
#include "api/rate_limit.h"
#include "api/store.h"
#include "api/trusted_proxies.h"
#include "pwa/server/http/answer.h"
#include "pwa/server/http/later_answer.h"

namespace api {

constexpr std::size_t max_comment_body_bytes = 8 * 1024;

// A route's answer: a response now, or the LaterAnswer through which it comes.
struct ClientAnswer {
  ClientAnswer(pwa::server::Response response) : now(std::move(response)) {}
  ClientAnswer(std::shared_ptr<pwa::server::LaterAnswer> answer) : later(std::move(answer)) {}
  pwa::server::Response now;
  std::shared_ptr<pwa::server::LaterAnswer> later;  // set: `now` is unused
};

class ApiHandler {
 public:
  ApiHandler(Store& store, RateLimiter& limiter, OnlineChecker& checker, Cors cors,
             TrustedProxies proxies = {})
      : store_(store),
        limiter_(limiter),
        checker_(checker),
        cors_(std::move(cors)),
        proxies_(std::move(proxies)) {}

  // `peer` is the asking peer's address; the comment rate limit counts by the client behind
  // it, which is the peer itself unless the peer is a trusted proxy.
  pwa::server::Answer handle(const pwa::server::Request& request, const std::string& peer) const;

  // Told of each comment once it is stored, before it is answered; it must not wait.
  void on_comment_stored(std::function<void(const Comment&)> listener) {
    on_comment_stored_ = std::move(listener);
  }

 private:
  ClientAnswer route(const pwa::server::Request& request, const std::string& client) const;
  pwa::server::Response comment_list(const pwa::server::Request& request) const;
  pwa::server::Response comment_digest(const pwa::server::Request& request) const;
  pwa::server::Response post_comment(const pwa::server::Request& request,
                                     const std::string& client) const;
  pwa::server::Response post_list(const pwa::server::Request& request) const;
  ClientAnswer check_online(const pwa::server::Request& request) const;

  Store& store_;
  RateLimiter& limiter_;
  OnlineChecker& checker_;
  const Cors cors_;
  const TrustedProxies proxies_;
  std::function<void(const Comment&)> on_comment_stored_;
};

}  // namespace api
