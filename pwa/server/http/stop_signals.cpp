#include "pwa/server/http/stop_signals.h"

#include <csignal>

namespace pwa::server {

std::string StopSignals::catch_signals(std::function<void()> on_stop) {
  boost::system::error_code ec;
  signals_.add(SIGINT, ec);
  if (!ec) signals_.add(SIGTERM, ec);
  if (ec) return "http: signals: " + ec.message();
  signals_.async_wait([on_stop = std::move(on_stop)](boost::system::error_code wait_ec, int) {
    if (!wait_ec) on_stop();
  });
  return "";
}

void StopSignals::release() {
  boost::system::error_code ignored;
  signals_.cancel(ignored);
  signals_.clear(ignored);
}

}  // namespace pwa::server
