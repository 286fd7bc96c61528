#pragma once

// Row labels as the benchmark draws them: an adjective, a colour and a noun, picked at random.

#include <cstdint>
#include <string>

namespace table_bench {

class Labels {
 public:
  explicit Labels(std::uint32_t seed = 1) : state_(seed ? seed : 1) {}
  std::string next();

 private:
  std::uint32_t below(std::uint32_t count);
  std::uint32_t state_;
};

}  // namespace table_bench
