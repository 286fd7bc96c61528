#pragma once

// The open connections of one thread, so that a stop can end them. Used on that thread only.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pwa::server {

// What the set asks of a connection.
class Session {
 public:
  virtual ~Session() = default;
  // No request is taken after the one under way; without one, the connection closes now.
  virtual void wind_down() = 0;
  // Closes the connection now.
  virtual void shut() = 0;
};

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

}  // namespace pwa::server
