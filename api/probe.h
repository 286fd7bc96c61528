#pragma once

// One look at an address: does a server answer there? Within a deadline for everything (name
// lookup, connection, TLS handshake, request and the answer's header), the address is asked for
// with GET, and it is online when it answers with a status below 500. Redirects are not
// followed: a 3xx answer already shows the server is up, and following one could lead to any
// host. For https the certificate must chain to a trusted root and name the host.

#include <chrono>
#include <string>

namespace api {

struct ProbeOptions {
  std::chrono::milliseconds deadline{3000};
  // A PEM file of further trusted certificates, besides the system's; "" for none.
  std::string extra_ca_file;
};

struct ProbeResult {
  bool online = false;
  unsigned status = 0;  // the answer's status, 0 when there was none
  std::string detail;   // why it isn't online, for the log
};

ProbeResult probe(const std::string& address, const ProbeOptions& options);

}  // namespace api
