#include "api/probe.h"

#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "api/probe_target.h"

namespace api {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

ProbeResult offline(std::string detail) {
  return {false, 0, std::move(detail)};
}

ProbeResult failed(std::string_view step, const beast::error_code& ec) {
  return offline(std::string(step) + ": " + ec.message());
}

// A name lookup that the caller may give up on: getaddrinfo can't be cancelled, so it runs on
// a thread of its own that finishes on its own time and leaves its answer in the shared state.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  beast::error_code ec;
  std::vector<tcp::endpoint> endpoints;
};

ProbeResult resolve(const ProbeTarget& target, Clock::time_point deadline,
                    std::vector<tcp::endpoint>& endpoints) {
  if (target.host_is_ip) {
    beast::error_code ec;
    auto address = asio::ip::make_address(target.host, ec);
    if (ec) return failed("address", ec);
    unsigned short port = 0;
    std::from_chars(target.port.data(), target.port.data() + target.port.size(), port);
    endpoints.emplace_back(address, port);
    return {true, 0, ""};
  }
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, host = target.host, port = target.port] {
      asio::io_context io;
      tcp::resolver resolver(io);
      beast::error_code ec;
      auto results = resolver.resolve(host, port, tcp::resolver::numeric_service, ec);
      std::lock_guard lock(lookup->mutex);
      lookup->ec = ec;
      for (const auto& entry : results) lookup->endpoints.push_back(entry.endpoint());
      lookup->done = true;
      lookup->done_changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return offline("lookup: no thread to run it on");
  }
  std::unique_lock lock(lookup->mutex);
  if (!lookup->done_changed.wait_until(lock, deadline, [&] { return lookup->done; })) {
    return offline("lookup " + target.host + ": timed out");
  }
  if (lookup->ec) return failed("lookup " + target.host, lookup->ec);
  if (lookup->endpoints.empty()) return offline("lookup " + target.host + ": no address");
  endpoints = std::move(lookup->endpoints);
  return {true, 0, ""};
}

// Sends the request and reads the answer's header; the body is never needed.
template <class Stream>
asio::awaitable<ProbeResult> ask(Stream& stream, const ProbeTarget& target) {
  beast::error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  http::request<http::empty_body> request{http::verb::get, target.target, 11};
  request.set(http::field::host, target.host_field);
  request.set(http::field::user_agent, "orbelune-api online check");
  request.set(http::field::accept, "*/*");
  request.set(http::field::connection, "close");
  co_await http::async_write(stream, request, token);
  if (ec) co_return failed("write", ec);

  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  parser.header_limit(64 * 1024);  // sites with many cookies and policies send long headers
  co_await http::async_read_header(stream, buffer, parser, token);
  if (ec) co_return failed("read", ec);
  unsigned status = parser.get().result_int();
  if (status >= 500) co_return ProbeResult{false, status, "status " + std::to_string(status)};
  co_return ProbeResult{true, status, ""};
}

asio::awaitable<ProbeResult> look(const ProbeTarget& target,
                                  const std::vector<tcp::endpoint>& endpoints,
                                  Clock::time_point deadline, ssl::context* tls) {
  beast::error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  auto executor = co_await asio::this_coro::executor;
  if (!tls) {
    beast::tcp_stream stream(executor);
    stream.expires_at(deadline);
    co_await stream.async_connect(endpoints, token);
    if (ec) co_return failed("connect", ec);
    co_return co_await ask(stream, target);
  }

  beast::ssl_stream<beast::tcp_stream> stream(executor, *tls);
  // SNI carries names only; an address is checked against the certificate's IP entries.
  if (!target.host_is_ip &&
      !SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str())) {
    co_return offline("tls: cannot name the server");
  }
  stream.set_verify_mode(ssl::verify_peer);
  stream.set_verify_callback(ssl::host_name_verification(target.host));
  beast::get_lowest_layer(stream).expires_at(deadline);
  co_await beast::get_lowest_layer(stream).async_connect(endpoints, token);
  if (ec) co_return failed("connect", ec);
  co_await stream.async_handshake(ssl::stream_base::client, token);
  if (ec) co_return failed("tls handshake", ec);
  co_return co_await ask(stream, target);
}

}  // namespace

ProbeResult probe(const std::string& address, const ProbeOptions& options) {
  auto deadline = Clock::now() + options.deadline;
  auto target = parse_probe_target(address);
  if (!target) return offline(target.error());

  std::optional<ssl::context> tls;
  if (target->tls) {
    tls.emplace(ssl::context::tls_client);
    beast::error_code ec;
    tls->set_default_verify_paths(ec);
    if (ec) return failed("tls: system certificates", ec);
    if (!options.extra_ca_file.empty()) {
      tls->load_verify_file(options.extra_ca_file, ec);
      if (ec) return failed("tls: " + options.extra_ca_file, ec);
    }
  }

  std::vector<tcp::endpoint> endpoints;
  if (auto resolved = resolve(*target, deadline, endpoints); !resolved.online) return resolved;

  ProbeResult result = offline("timed out");
  asio::io_context io;
  asio::co_spawn(io, look(*target, endpoints, deadline, tls ? &*tls : nullptr),
                 [&result](const std::exception_ptr& error, ProbeResult done) {
                   if (error) {
                     result = offline("the check failed unexpectedly");
                     return;
                   }
                   result = std::move(done);
                 });
  // The stream's own deadline ends every step; the margin only guards against a step that
  // doesn't honour it.
  io.run_until(deadline + std::chrono::milliseconds(500));
  return result;
}

}  // namespace api
