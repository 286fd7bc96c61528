#pragma once

// A client connection to a loopback port for tests that talk to a server by hand.

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace test_support {

// Connected to 127.0.0.1:`port`; reads and writes give up after a few seconds, so a server that
// stops answering fails the test instead of hanging it.
inline boost::asio::ip::tcp::socket connect_to_loopback(boost::asio::io_context& io,
                                                        unsigned short port) {
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  timeval timeout{5, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return socket;
}

}  // namespace test_support
