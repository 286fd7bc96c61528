#pragma once

// An element event as handlers see it.

#include <string>

namespace pwa {

class Event {
 public:
  Event() = default;
  Event(std::string value, int client_x, int client_y, bool checked = false, std::string key = {})
      : value_(std::move(value)),
        key_(std::move(key)),
        client_x_(client_x),
        client_y_(client_y),
        checked_(checked) {}

  // The value of the element the event happened on (an input's text), empty for others.
  const std::string& value() const { return value_; }
  // Whether the element the event happened on is checked now (a check box after its click).
  bool checked() const { return checked_; }
  // The key of a key_down or key_up, as the browser names it ("Enter", "a", "ArrowUp");
  // empty for other events.
  const std::string& key() const { return key_; }
  int client_x() const { return client_x_; }
  int client_y() const { return client_y_; }

  // Keeps the browser from its default action (following a link, sending a form).
  void prevent_default() { default_prevented_ = true; }
  bool default_prevented() const { return default_prevented_; }

 private:
  std::string value_;
  std::string key_;
  int client_x_ = 0;
  int client_y_ = 0;
  bool checked_ = false;
  bool default_prevented_ = false;
};

}  // namespace pwa
