#include "api/trusted_proxies.h"

#include <boost/asio/ip/address.hpp>
#include <optional>

#include "pwa/base/text.h"

namespace api {

namespace {

namespace ip = boost::asio::ip;

// IPv4 clients of a dual-stack socket appear as ::ffff:a.b.c.d; they are the same clients as
// a.b.c.d, which is how the server names its peers.
std::optional<ip::address> parse_address(std::string_view text) {
  boost::system::error_code ec;
  auto address = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  return address;
}

// The hops of every X-Forwarded-For field, in the order the fields came: several fields are one
// list, as for any list-valued field.
std::vector<std::string_view> forwarded_hops(const pwa::server::Request& request) {
  std::vector<std::string_view> hops;
  auto [first, last] = request.equal_range("X-Forwarded-For");
  for (auto field = first; field != last; ++field) {
    std::string_view value(field->value().data(), field->value().size());
    while (true) {
      auto comma = value.find(',');
      hops.push_back(pwa::trim(value.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  return hops;
}

}  // namespace

pwa::Result<TrustedProxies> TrustedProxies::parse(std::string_view list) {
  TrustedProxies proxies;
  while (true) {
    auto comma = list.find(',');
    auto entry = pwa::trim(list.substr(0, comma));
    if (!entry.empty()) {
      std::string text(entry);
      boost::system::error_code ec;
      if (text.find('/') == std::string::npos) {
        auto address = parse_address(text);
        if (!address) return pwa::Error{"\"" + text + "\" is not an IP address or network"};
        if (address->is_v4()) {
          proxies.v4_.emplace_back(address->to_v4(), 32);
        } else {
          proxies.v6_.emplace_back(address->to_v6(), 128);
        }
      } else if (auto v4 = ip::make_network_v4(text, ec); !ec) {
        // 10.1.2.3/8 names the host 10.1.2.3 with a mask, not a network: "10.0.0.0/8" is meant.
        if (v4 != v4.canonical()) {
          return pwa::Error{"\"" + text + "\" has host bits set; write " +
                            v4.canonical().to_string()};
        }
        proxies.v4_.push_back(v4);
      } else if (auto v6 = ip::make_network_v6(text, ec); !ec) {
        if (v6 != v6.canonical()) {
          return pwa::Error{"\"" + text + "\" has host bits set; write " +
                            v6.canonical().to_string()};
        }
        proxies.v6_.push_back(v6);
      } else {
        return pwa::Error{"\"" + text + "\" is not an IP address or network"};
      }
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return proxies;
}

bool TrustedProxies::trusts(std::string_view text) const {
  auto address = parse_address(text);
  if (!address) return false;
  if (address->is_v4()) {
    ip::network_v4 host(address->to_v4(), 32);
    for (const auto& network : v4_) {
      if (host == network || host.is_subnet_of(network)) return true;
    }
    return false;
  }
  ip::network_v6 host(address->to_v6(), 128);
  for (const auto& network : v6_) {
    if (host == network || host.is_subnet_of(network)) return true;
  }
  return false;
}

std::string TrustedProxies::client(const pwa::server::Request& request,
                                   const std::string& peer) const {
  if (!trusts(peer)) return peer;
  std::string client = peer;
  auto hops = forwarded_hops(request);
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    auto address = parse_address(*hop);
    // A hop that names no address can't be told apart from the proxy that wrote it, so the
    // last address known stands for the client.
    if (!address) break;
    client = address->to_string();
    if (!trusts(client)) break;
  }
  return client;
}

}  // namespace api
