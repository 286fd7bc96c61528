#include "pwa/server/server.h"

#include "pwa/server/access_log.h"
#include "pwa/server/answer_cache.h"
#include "pwa/server/compression.h"
#include "pwa/server/endpoints.h"
#include "pwa/server/http/http_server.h"
#include "pwa/server/site.h"
#include "pwa/server/static_export.h"

namespace pwa::server {

struct Server::Impl {
  Impl(const Router& router, Shell shell)
      : site(router, std::move(shell)), handler(with_endpoints(endpoints, site.handler())) {
    site.set_endpoints(&endpoints);
  }
  Endpoints endpoints;
  Site site;
  Handler handler;  // endpoints and site, behind the compression layer once it is put there
  AnswerObserver observer;
  std::unique_ptr<AccessLog> access_log;  // outlives the connections that write to it
};

Server::Server(const Router& router, Shell shell)
    : impl_(std::make_unique<Impl>(router, std::move(shell))) {}

Server::~Server() = default;

std::string Server::write_static_copy(std::string_view directory, std::string_view public_url) {
  return generate_static_site(impl_->site.handler(), directory, impl_->site.export_paths(),
                              public_url);
}

Endpoints& Server::endpoints() {
  return impl_->endpoints;
}

void Server::compress(int level) {
  impl_->handler =
      pwa::server::compress(with_endpoints(impl_->endpoints, impl_->site.handler()), level);
}

void Server::observe_answers(AnswerObserver observer) {
  impl_->observer = std::move(observer);
}

std::string Server::log_access(std::string_view destination) {
  if (destination.empty()) {
    impl_->observer = nullptr;
    impl_->access_log.reset();
    return "";
  }
  auto log = AccessLog::open(destination);
  if (!log) return log.error();
  impl_->access_log = std::move(*log);
  observe_answers(
      [log = impl_->access_log.get()](const SentAnswer& answer) { log->record(answer); });
  return "";
}

std::string Server::listen_and_serve(std::string_view address) {
  AnswerCache cache(impl_->handler);
  HttpServer::Options options;
  // The site reads no request bodies: a small limit keeps a flood of large ones cheap.
  options.body_limit = site_body_limit;
  options.observer = impl_->observer;
  return pwa::server::listen_and_serve(address, cache.handler(), std::move(options));
}

}  // namespace pwa::server
