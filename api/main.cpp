// The site API's entry point: settings, the database, the seeded posts, the allow-list, then
// serving until SIGINT or SIGTERM, after which the database is closed (SIGHUP only reopens the
// access log). With a command after the program's name, it runs that owner's command instead
// and ends; --version prints the build's version, and anything else is a misuse (status 2).

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "api/allowlist.h"
#include "api/comment_hook.h"
#include "api/cors.h"
#include "api/handler.h"
#include "api/online_check.h"
#include "api/owner_commands.h"
#include "api/rate_limit.h"
#include "api/seed.h"
#include "api/settings.h"
#include "api/store.h"
#include "pwa/server/encoding/compression.h"
#include "pwa/server/http/access_log.h"
#include "pwa/server/http/error_log.h"
#include "pwa/server/http/http_server.h"
#include "src/build_version.h"

namespace {

int fail(const std::string& error) {
  pwa::server::log_error(error);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A fixed threshold: glibc's own rises to the largest block freed (up to 32 MiB), after
  // which every list and compressed form of that size comes from the threads' arenas and stays
  // there once freed. Blocks this large are mapped apart and go back to the system at once.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  if (argc > 1) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments == std::vector<std::string>{"--version"}) {
      std::cout << "orbelune-api " << orbelune::build_version() << '\n';
      return 0;
    }
    return api::run_owner_command(arguments, api::database_from_environment(), std::cout,
                                  std::cerr);
  }
  auto settings = api::settings_from_environment();
  if (!settings) return fail(settings.error());

  auto store = api::Store::open(settings->database);
  if (!store) return fail(store.error());
  // A new file where the owner's was expected (a mistyped setting, a lost file) would quietly
  // start the guestbook over; an existing one is opened without a word, as always.
  if ((*store)->created()) {
    pwa::server::log_error("api: made a new database at " + (*store)->path());
  }
  (*store)->set_moderation(settings->moderation);
  if (auto seeded = api::seed_posts_from_file(**store, settings->seed); !seeded) {
    return fail(seeded.error());
  }
  auto allowlist = api::read_allowlist(settings->allowlist);
  if (!allowlist) return fail(allowlist.error());

  api::RateLimiter limiter(settings->comments_per_minute, std::chrono::minutes(1));
  api::OnlineChecker checker(std::move(*allowlist), api::ProbeOptions{});
  // The lists are compressed as the site's answers are: a form made once per list and kept
  // until it changes, at zlib's fastest level until the smallest is ready.
  auto compressed = [](pwa::server::Handler lists) {
    return pwa::server::compress(std::move(lists), 1);
  };
  api::ApiHandler handler(**store, limiter, checker, api::Cors(settings->origins),
                          settings->trusted_proxies, compressed);
  // Made before the server and gone after it, so that no request can reach it half-stopped.
  std::optional<api::CommentHook> hook;
  if (!settings->on_comment.empty()) {
    hook.emplace(settings->on_comment, settings->moderation,
                 api::CommentHookLimits{settings->on_comment_timeout}, pwa::server::log_error);
    handler.on_comment_stored(
        [&hook](const orbelune::entity::Comment& comment) { hook->notify(comment); });
  }

  // A new comment waits until it is on disk; enough threads keep the other exchanges answering
  // meanwhile. Every request the API serves fits in a few kilobytes.
  pwa::server::HttpServer::Options options;
  options.threads = std::max(16, static_cast<int>(std::thread::hardware_concurrency()));
  options.body_limit = 8 * 1024;
  // Who asked what, only when the owner asks, in the site's own format; reopened at SIGHUP.
  std::unique_ptr<pwa::server::AccessLog> access_log;
  if (const char* destination = std::getenv("ORBELUNE_API_ACCESS_LOG");
      destination && *destination) {
    auto opened = pwa::server::AccessLog::open(destination);
    if (!opened) return fail(opened.error());
    access_log = std::move(*opened);
    options.observer = [log = access_log.get()](const pwa::server::SentAnswer& answer) {
      log->record(answer);
    };
    options.on_hang_up = [log = access_log.get()] { log->reopen(); };
  }
  pwa::server::HttpServer server(
      [&handler](const pwa::server::Request& request, const std::string& client) {
        return handler.handle(request, client);
      },
      options);
  if (auto error = server.listen(settings->address); !error.empty()) return fail(error);
  auto error = server.run();
  // Only after every thread has left run(): no request can be writing any more.
  if (auto closed = (*store)->close(); !closed.empty()) pwa::server::log_error(closed);
  if (!error.empty()) return fail(error);
  return 0;
}
