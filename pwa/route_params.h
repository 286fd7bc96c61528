#pragma once

// The parameters a route's pattern captured from a path: "/book/:id" at "/book/7" gives id "7",
// "/files/*rest" at "/files/a/b" gives rest "a/b".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pwa {

class RouteParams {
 public:
  void add(std::string name, std::string value) {
    values_.emplace_back(std::move(name), std::move(value));
  }
  // The value captured under `name`; "" when the pattern has no such parameter.
  std::string_view get(std::string_view name) const {
    for (const auto& [key, value] : values_) {
      if (key == name) return value;
    }
    return {};
  }
  bool empty() const { return values_.empty(); }
  bool operator==(const RouteParams&) const = default;

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace pwa
