#pragma once

// What an address to check names: where to connect and what to ask for there.

#include <string>
#include <string_view>

#include "pwa/base/result.h"

namespace api {

struct ProbeTarget {
  bool tls = false;         // https
  std::string host;         // a name, or an IP address without brackets
  bool host_is_ip = false;  // no SNI for those, and the certificate must name the address
  std::string port;         // decimal; 80 or 443 when the address names none
  std::string host_field;   // the Host header: the address's host and port as written
  std::string target;       // path and query, "/" at least
};

// Accepts absolute http and https addresses with a host, without user information or fragment.
pwa::Result<ProbeTarget> parse_probe_target(std::string_view address);

}  // namespace api
