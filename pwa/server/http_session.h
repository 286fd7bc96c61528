#pragma once

// One connection, from accept to close, on the thread that accepted it: it reads a request,
// asks the handler, writes the answer, and goes on while the client keeps the connection.

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pwa/server/answered_request.h"
#include "pwa/server/http.h"
#include "pwa/server/reply.h"

namespace pwa::server {

using ReplyHandler = std::function<Reply(const Request&, const std::string& client)>;

struct SessionLimits {
  std::chrono::milliseconds header_timeout;
  std::chrono::milliseconds idle_timeout;
  std::size_t body_limit;
  AnswerObserver observe_answer = nullptr;  // told of each answer once it is out
};

class Session;

// The open connections of one thread, so that a stop can end them. Used on that thread only.
class SessionSet {
 public:
  void add(const std::shared_ptr<Session>& session) { open_.emplace(session.get(), session); }
  void remove(Session* session);

  // The start of a stop: idle connections close now, and each of the others closes once the
  // answer to the request it is reading or answering is out, which says "Connection: close".
  // A connection opened after this answers at most the request that came with it.
  // `when_empty` runs once the last of them has closed.
  void wind_down(std::function<void()> when_empty);
  bool winding_down() const { return winding_down_; }
  void forget_when_empty() { when_empty_ = nullptr; }
  // The end of a stop: every connection closes now, answered or not.
  void close_all();

 private:
  // Owned for the call, since ending one may drop the last other reference to it.
  std::vector<std::shared_ptr<Session>> alive() const;

  std::unordered_map<Session*, std::weak_ptr<Session>> open_;
  bool winding_down_ = false;
  std::function<void()> when_empty_;
};

// Starts serving `socket`; the session keeps itself alive until the connection ends.
void start_session(boost::asio::ip::tcp::socket socket, const ReplyHandler& handler,
                   const SessionLimits& limits, SessionSet& sessions);

}  // namespace pwa::server
