#include "pwa/server/server.h"

#include "pwa/server/answer_cache.h"
#include "pwa/server/encoding/compression.h"
#include "pwa/server/endpoints.h"
#include "pwa/server/environment.h"
#include "pwa/server/files/site_address_files.h"
#include "pwa/server/files/static_export.h"
#include "pwa/server/http/access_log.h"
#include "pwa/server/http/http_server.h"
#include "pwa/server/site.h"

namespace pwa::server {

namespace {

// The app edit loop (scripts/dev with APP) runs any app in its mode through the environment,
// so that an app needs no code of its own to follow the loop.
Shell following_edit_loop(Shell shell) {
  std::string_view status = environment_setting("PWA_DEV_STATUS");
  if (status.empty()) return shell;
  shell.reload_on_new_version = true;
  shell.dev_status_file = status;
  return shell;
}

}  // namespace

struct Server::Impl {
  Impl(const Router& router, Shell shell, std::string_view content_folder)
      : site(router, following_edit_loop(std::move(shell)), "web", content_folder),
        handler(with_endpoints(endpoints, site.handler())) {
    site.set_endpoints(&endpoints);
  }
  Endpoints endpoints;
  Site site;
  Handler handler;  // endpoints and site, behind the compression layer once it is put there
  AnswerObserver observer;
  std::unique_ptr<AccessLog> access_log;  // outlives the connections that write to it
};

Server::Server(const Router& router, Shell shell, std::string_view content_folder)
    : impl_(std::make_unique<Impl>(router, std::move(shell), content_folder)) {}

Server::~Server() = default;

std::string Server::write_static_copy(std::string_view directory, std::string_view public_url) {
  StaticCopy copy;
  copy.paths = impl_->site.export_paths();
  copy.written_last = worker_path;
  copy.static_folder = &impl_->site.static_folder();
  return generate_static_site(impl_->site.handler(), directory, copy, public_url);
}

std::string Server::serve_as(std::string_view public_url) {
  auto address = public_address(public_url);
  if (!address) return address.error();
  impl_->site.set_public_origin(address->origin);
  return "";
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
  // A rotation's signal: the log goes on in a new file at its path.
  if (impl_->access_log) options.on_hang_up = [log = impl_->access_log.get()] { log->reopen(); };
  return pwa::server::listen_and_serve(address, cache.handler(), std::move(options));
}

}  // namespace pwa::server
