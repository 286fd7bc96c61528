#include "pwa/server/http/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pwa/server/http/io_threads.h"
#include "pwa/server/http/listen_address.h"
#include "pwa/server/http/listener.h"
#include "pwa/server/http/port_claim.h"
#include "pwa/server/http/stop_signals.h"

namespace pwa::server {

namespace asio = boost::asio;

namespace {

// What one thread owns. The sessions outlive the context, whose destruction ends the sessions
// still queued in it; the context outlives the deadlines' timer and the acceptor. The context
// is kept running until its part of a stop has run: a thread that ran out of work before the
// stop reached it (started after the stop, so it never accepted) would leave the stop waiting
// for it forever.
//
// A context is run by its one thread, and its sockets and timers are used there alone (other
// threads only post to it), so the reactor needs no lock around each descriptor's operations;
// the queue keeps its lock for those posts.
struct Worker {
  explicit Worker()
      : io(BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO),
        deadlines(io),
        listener(io, sessions, deadlines) {}
  SessionSet sessions;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> until_stopped{io.get_executor()};
  Deadlines deadlines;
  Listener listener;
};

}  // namespace

struct HttpServer::Impl {
  Impl(Handler answer, Options settings)
      : handler(std::move(answer)), options(std::move(settings)) {
    options.threads = std::max(1, options.threads);
    session_settings = {options.header_timeout, options.idle_timeout, options.body_limit,
                        options.common_fields, options.observer};
    for (int i = 0; i < options.threads; ++i) workers.push_back(std::make_unique<Worker>());
    signals.emplace(workers.front()->io);
  }

  std::string listen(std::string_view address);
  std::string open_all(const asio::ip::tcp::endpoint& endpoint, bool dual_stack,
                       std::string_view address);
  void close_all();
  // From any thread: each worker closes its acceptor on its own thread, and once all of them
  // are closed, each winds its connections down. A start queued behind this finds `stopped`
  // set; one queued before it is undone by it.
  void request_stop();

  Handler handler;
  Options options;
  SessionSettings session_settings;
  PortClaim port_claim;
  std::vector<std::unique_ptr<Worker>> workers;
  std::optional<StopSignals> signals;  // on the first worker's context, so it goes first
  bool listening = false;
  std::atomic<bool> stopped{false};
  std::atomic<bool> running{false};
};

std::string HttpServer::Impl::listen(std::string_view address) {
  ListenPlan plan;
  if (auto error = plan_listen(address, workers.front()->io, plan); !error.empty()) return error;
  // Caught before the first socket listens: from then on a client (or a supervisor watching
  // the port) may see the server up and stop it, and that stop must not kill the process.
  if (auto error = signals->catch_signals([this] { request_stop(); }, options.on_hang_up);
      !error.empty()) {
    return error;
  }
  std::string first_error;
  for (const auto& endpoint : plan.endpoints) {
    auto error = open_all(endpoint, plan.dual_stack, address);
    if (error.empty()) {
      listening = true;
      return "";
    }
    if (first_error.empty()) first_error = std::move(error);
  }
  signals->release_all();
  return first_error;
}

std::string HttpServer::Impl::open_all(const asio::ip::tcp::endpoint& endpoint, bool dual_stack,
                                       std::string_view address) {
  auto claim = [&](unsigned short port) -> std::string {
    auto error = port_claim.claim(port);
    if (error.empty()) return "";
    return "listen tcp " + std::string(address) + ": bind: " + error;
  };
  if (endpoint.port() != 0) {
    if (auto error = claim(endpoint.port()); !error.empty()) return error;
  }
  if (auto error = check_port_free(endpoint, dual_stack, address); !error.empty()) {
    port_claim.release();
    return error;
  }
  auto shared = endpoint;
  for (auto& worker : workers) {
    if (auto error = worker->listener.open(shared, dual_stack, address); !error.empty()) {
      close_all();
      return error;
    }
    // Port 0 lets the system pick; the other threads join the one it picked, which is claimed
    // before they do.
    if (shared.port() == 0) {
      shared.port(worker->listener.port());
      if (auto error = claim(shared.port()); !error.empty()) {
        close_all();
        return error;
      }
    }
  }
  return "";
}

void HttpServer::Impl::close_all() {
  for (auto& worker : workers) worker->listener.close();
  port_claim.release();
}

void HttpServer::Impl::request_stop() {
  stopped = true;
  // Connections closed while another thread still accepts would come back there (a browser
  // asks again at once) and be reset when that acceptor closes; so none closes before all
  // acceptors are, and a client asking again is refused, as from a server that is down.
  auto accepting = std::make_shared<std::atomic<std::size_t>>(workers.size());
  for (auto& worker : workers) {
    asio::post(worker->io, [this, accepting, worker = worker.get()] {
      worker->listener.stop_accepting();
      if (accepting->fetch_sub(1) != 1) return;
      for (auto& each : workers) {
        asio::post(each->io, [grace = options.stop_grace, worker = each.get()] {
          worker->listener.wind_down(grace);
          worker->until_stopped.reset();
        });
      }
    });
  }
  asio::post(workers.front()->io, [this] { signals->release(); });
}

HttpServer::HttpServer(Handler handler, Options options)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(options))) {}

HttpServer::~HttpServer() {
  if (impl_) impl_->stopped = true;
}

std::string HttpServer::listen(std::string_view address) {
  if (impl_->listening) return "listen tcp " + std::string(address) + ": already listening";
  return impl_->listen(address);
}

unsigned short HttpServer::port() const {
  return impl_->workers.front()->listener.port();
}

std::string HttpServer::run() {
  auto& s = *impl_;
  if (s.stopped) return "";
  if (!s.listening) return "http: the server is not listening";
  if (s.running.exchange(true)) return "http: the server is already running";

  // sendfile has no MSG_NOSIGNAL: a client that leaves while a file is being sent would
  // otherwise end the whole process with SIGPIPE instead of its own connection with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<asio::io_context*> contexts;
  for (auto& worker : s.workers) {
    asio::post(worker->io, [&s, worker = worker.get()] {
      if (!s.stopped) worker->listener.start(s.handler, s.session_settings);
    });
    contexts.push_back(&worker->io);
  }
  run_io_threads(contexts);
  return "";
}

void HttpServer::stop() {
  impl_->request_stop();
}

std::string listen_and_serve(std::string_view address, Handler handler,
                             HttpServer::Options options) {
  HttpServer server(std::move(handler), std::move(options));
  if (auto error = server.listen(address); !error.empty()) return error;
  return server.run();
}

}  // namespace pwa::server
