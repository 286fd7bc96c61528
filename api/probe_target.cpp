#include "api/probe_target.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace api {

pwa::Result<ProbeTarget> parse_probe_target(std::string_view address) {
  auto parsed = boost::urls::parse_absolute_uri(address);
  if (!parsed) return pwa::Error{"not an absolute address: " + parsed.error().message()};
  const boost::urls::url_view& url = *parsed;
  ProbeTarget target;
  if (url.scheme_id() == boost::urls::scheme::https) {
    target.tls = true;
  } else if (url.scheme_id() != boost::urls::scheme::http) {
    return pwa::Error{"only http and https addresses can be checked"};
  }
  if (url.has_userinfo()) return pwa::Error{"an address to check can't hold user information"};
  if (url.has_fragment()) return pwa::Error{"an address to check can't hold a fragment"};

  switch (url.host_type()) {
    case boost::urls::host_type::name:
      target.host = url.host();
      // Host names as DNS knows them; anything else (spaces, escapes of control bytes) would
      // reach the resolver and the Host field unchecked.
      for (char c : target.host) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '-' && c != '.' && c != '_') {
          return pwa::Error{"the host name holds characters host names can't"};
        }
      }
      break;
    case boost::urls::host_type::ipv4:
      target.host = url.host_ipv4_address().to_string();
      target.host_is_ip = true;
      break;
    case boost::urls::host_type::ipv6:
      target.host = url.host_ipv6_address().to_string();
      target.host_is_ip = true;
      break;
    default:
      return pwa::Error{"an address to check needs a host name or an IP address"};
  }
  if (target.host.empty()) return pwa::Error{"an address to check needs a host"};

  if (url.has_port()) {
    if (url.port().empty() || url.port_number() == 0) return pwa::Error{"invalid port"};
    target.port = std::to_string(url.port_number());
  } else {
    target.port = target.tls ? "443" : "80";
  }
  target.host_field = url.encoded_host_and_port();
  target.target = url.encoded_target();
  if (target.target.empty()) target.target = "/";
  return target;
}

}  // namespace api
