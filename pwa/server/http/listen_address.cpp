#include "pwa/server/http/listen_address.h"

#include <algorithm>
#include <cctype>

namespace pwa::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string lowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string plan_listen(std::string_view address, asio::io_context& io, ListenPlan& plan) {
  std::string prefix = "listen tcp: address " + std::string(address) + ": ";
  std::string_view host, port;
  if (address.starts_with('[')) {
    auto close = address.find(']');
    if (close == std::string_view::npos) return prefix + "missing ']' in address";
    host = address.substr(1, close - 1);
    auto rest = address.substr(close + 1);
    if (!rest.starts_with(':')) return prefix + "missing port in address";
    port = rest.substr(1);
  } else {
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return prefix + "missing port in address";
    host = address.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return prefix + "too many colons in address";
    port = address.substr(colon + 1);
  }
  unsigned number = 0;
  for (char c : port) {
    if (c < '0' || c > '9' || (number = number * 10 + (c - '0')) > 65535) {
      return prefix + "invalid port";
    }
  }
  auto port_number = static_cast<unsigned short>(number);

  plan = {};
  boost::system::error_code ec;
  if (host.empty()) {
    // Both families on one socket where IPv6 exists, IPv4 alone otherwise.
    plan.dual_stack = true;
    plan.endpoints = {{tcp::v6(), port_number}, {tcp::v4(), port_number}};
  } else if (auto ip = asio::ip::make_address(std::string(host), ec); !ec) {
    plan.endpoints = {{ip, port_number}};
  } else {
    tcp::resolver resolver(io);
    auto results = resolver.resolve(host, std::to_string(number),
                                    tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) return "listen tcp: lookup " + std::string(host) + ": " + lowercase(ec.message());
    for (const auto& entry : results) plan.endpoints.push_back(entry.endpoint());
    std::stable_partition(plan.endpoints.begin(), plan.endpoints.end(),
                          [](const tcp::endpoint& e) { return e.address().is_v4(); });
    if (plan.endpoints.empty()) return "listen tcp: lookup " + std::string(host) + ": no such host";
  }
  return "";
}

}  // namespace pwa::server
