#include "pwa/server/http/stop_signals.h"

#include <csignal>

namespace pwa::server {

std::string StopSignals::catch_signals(std::function<void()> on_stop,
                                       std::function<void()> on_hang_up) {
  boost::system::error_code ec;
  signals_.add(SIGINT, ec);
  if (!ec) signals_.add(SIGTERM, ec);
  if (!ec) hang_ups_.add(SIGHUP, ec);
  if (ec) {
    release_all();
    return "http: signals: " + ec.message();
  }
  signals_.async_wait([on_stop = std::move(on_stop)](boost::system::error_code wait_ec, int) {
    if (!wait_ec) on_stop();
  });
  on_hang_up_ = std::move(on_hang_up);
  wait_for_hang_up();
  return "";
}

void StopSignals::wait_for_hang_up() {
  hang_ups_.async_wait([this](boost::system::error_code ec, int) {
    if (ec) return;
    if (on_hang_up_) on_hang_up_();
    wait_for_hang_up();
  });
}

void StopSignals::release() {
  boost::system::error_code ignored;
  signals_.cancel(ignored);
  signals_.clear(ignored);
  // A wait would keep the thread running; the signal stays in the set, so it is still caught.
  hang_ups_.cancel(ignored);
}

void StopSignals::release_all() {
  release();
  boost::system::error_code ignored;
  hang_ups_.clear(ignored);
}

}  // namespace pwa::server
