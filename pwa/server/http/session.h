#pragma once

// One connection, from accept to close, on the thread that accepted it. Its loop: read a
// request (request_reader.h), ask the handler, send the answer (response_head.h,
// body_sender.h), tell the observer, and go on while the client keeps the connection. A
// request whose bytes have been read is answered before its connection closes, even in a stop
// (with "Connection: close"); nothing is handed to the handler whose answer cannot be sent.

#include <boost/asio/ip/tcp.hpp>

#include "pwa/server/http/answer.h"
#include "pwa/server/http/deadlines.h"
#include "pwa/server/http/session_set.h"
#include "pwa/server/http/session_settings.h"
#include "pwa/server/http/socket.h"

namespace pwa::server {

// Starts serving `socket`, accepted from `peer`; the session keeps itself alive until the
// connection ends. Its deadlines are kept in `deadlines`, its thread's.
void start_session(Socket socket, const boost::asio::ip::tcp::endpoint& peer,
                   const Handler& handler, const SessionSettings& settings, SessionSet& sessions,
                   Deadlines& deadlines);

}  // namespace pwa::server
