#pragma once

// The address forms the server listens on (":8000", "127.0.0.1:0", "[::1]:8080",
// "localhost:8000"), turned into the endpoints to try in order.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace pwa::server {

struct ListenPlan {
  std::vector<boost::asio::ip::tcp::endpoint> endpoints;  // the first that opens is used
  // An empty host: the IPv6 endpoint also takes IPv4 peers where the system allows it.
  bool dual_stack = false;
};

// Fills `plan` for `address`; returns the error text ("" on success). Host names are looked
// up with `io`'s resolver, IPv4 answers first.
std::string plan_listen(std::string_view address, boost::asio::io_context& io, ListenPlan& plan);

// `text` in lower case, as error texts are written.
std::string lowercase(std::string text);

}  // namespace pwa::server
