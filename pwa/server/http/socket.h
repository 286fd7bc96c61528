#pragma once

// A connection's socket, bound to its thread's context by that context's own executor type: the
// default, a type-erased executor, is copied into every operation and called through an
// indirection, which each read and write paid for.

#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace pwa::server {

using Socket =
    boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

}  // namespace pwa::server
