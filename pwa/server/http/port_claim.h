#pragma once

// A server's claim on its TCP port, held while it listens. Its threads all listen on the port
// with SO_REUSEPORT, which lets a second server of the same user join them silently and take a
// share of the connections; a check that the port is free beforehand leaves a moment in which
// two servers starting together both pass it. So each server first claims the port by binding
// a name that only one process can hold at a time: an abstract Unix socket named after the
// port, which the kernel releases when the process ends, however it ends. The claim is per
// port, whatever the address listened on.

#include <string>

namespace pwa::server {

class PortClaim {
 public:
  PortClaim() = default;
  ~PortClaim();
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;

  // Claims `port`; returns "" on success, or the reason ("address already in use" when
  // another server holds it).
  std::string claim(unsigned short port);
  void release();

 private:
  int fd_ = -1;
};

}  // namespace pwa::server
