#pragma once

// SIGINT and SIGTERM as a request to stop, SIGHUP as the usual request to reopen log files
// (after a rotation). They are caught from the moment the server listens, so a signal that
// arrives before the threads run still acts once they do. SIGHUP never ends the program: a
// supervisor that counts its end as clean would not start it again.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <functional>
#include <string>

namespace pwa::server {

class StopSignals {
 public:
  explicit StopSignals(boost::asio::io_context& io) : signals_(io), hang_ups_(io) {}

  // Catches the signals and calls `on_stop` on `io`'s thread at the first stop signal, and
  // `on_hang_up` (which may be empty) there at each SIGHUP; returns the error text ("" on
  // success).
  std::string catch_signals(std::function<void()> on_stop, std::function<void()> on_hang_up);
  // Gives SIGINT and SIGTERM back to their default action. SIGHUP stays caught, and does
  // nothing, until this is destroyed: a rotation during a stop must not end the process.
  void release();
  // Gives SIGHUP back too, as after a listen that failed.
  void release_all();

 private:
  void wait_for_hang_up();

  boost::asio::signal_set signals_;
  boost::asio::signal_set hang_ups_;
  std::function<void()> on_hang_up_;
};

}  // namespace pwa::server
