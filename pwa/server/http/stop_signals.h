#pragma once

// SIGINT and SIGTERM as a request to stop. They are caught from the moment the server listens,
// so a signal that arrives before the threads run still stops it once they do.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <functional>
#include <string>

namespace pwa::server {

class StopSignals {
 public:
  explicit StopSignals(boost::asio::io_context& io) : signals_(io) {}

  // Catches both signals and calls `on_stop` on `io`'s thread at the first; returns the error
  // text ("" on success).
  std::string catch_signals(std::function<void()> on_stop);
  // Gives both signals back to their default action.
  void release();

 private:
  boost::asio::signal_set signals_;
};

}  // namespace pwa::server
