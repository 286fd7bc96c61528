#pragma once

// Who a request really comes from when the API stands behind proxies of its own. Only a peer
// named as trusted is believed about the client it forwards for, through X-Forwarded-For; each
// trusted hop appends the address it was reached from, so the list is read from its right end,
// skipping trusted hops, and the first address that isn't trusted is the client. Whatever lies
// to the left of it was written by that client and is never believed.

#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/base/result.h"
#include "pwa/server/http/http.h"

namespace api {

class TrustedProxies {
 public:
  TrustedProxies() = default;
  // Comma-separated IP addresses and networks ("127.0.0.1, 10.0.0.0/8, ::1, fd00::/8").
  static pwa::Result<TrustedProxies> parse(std::string_view list);

  bool trusts(std::string_view address) const;
  // The client behind `peer`: the peer itself unless it is trusted and forwards for someone.
  std::string client(const pwa::server::Request& request, const std::string& peer) const;

 private:
  std::vector<boost::asio::ip::network_v4> v4_;
  std::vector<boost::asio::ip::network_v6> v6_;
};

}  // namespace api
