#pragma once

// A value computed from inputs, and computed again only when one of them differs from the
// last time: a render can ask for it every time and pay only for what changed.
//
//   pwa::Derived<std::vector<Book>, std::string, std::string, unsigned> shown_;  // a field
//   const auto& rows = shown_.get([&] { return filtered_and_sorted(); },
//                                 filter_, order_, books_.version());
//
// The inputs are kept as copies and compared with ==; the computation reads nothing else.

#include <optional>
#include <tuple>

namespace pwa {

template <class T, class... Inputs>
class Derived {
 public:
  template <class Compute>
  const T& get(Compute compute, const Inputs&... inputs) {
    if (!value_ || !(*inputs_ == std::tie(inputs...))) {
      value_.emplace(compute());
      inputs_.emplace(inputs...);
      ++computed_;
    }
    return *value_;
  }
  // How often the value has been computed.
  unsigned computed() const { return computed_; }

 private:
  std::optional<std::tuple<Inputs...>> inputs_;
  std::optional<T> value_;
  unsigned computed_ = 0;
};

}  // namespace pwa
