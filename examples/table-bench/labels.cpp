#include "examples/table-bench/labels.h"

#include <array>
#include <string_view>

namespace table_bench {

namespace {

constexpr std::array<std::string_view, 25> adjectives = {
    "pretty",      "large",   "big",       "small", "tall",      "short",    "long",
    "handsome",    "plain",   "quaint",    "clean", "elegant",   "easy",     "angry",
    "crazy",       "helpful", "mushy",     "odd",   "unsightly", "adorable", "important",
    "inexpensive", "cheap",   "expensive", "fancy"};
constexpr std::array<std::string_view, 11> colours = {"red",   "yellow", "blue",   "green",
                                                      "pink",  "brown",  "purple", "brown",
                                                      "white", "black",  "orange"};
constexpr std::array<std::string_view, 13> nouns = {
    "table",  "chair",    "house",  "bbq",   "desk",  "car",     "pony",
    "cookie", "sandwich", "burger", "pizza", "mouse", "keyboard"};

}  // namespace

// xorshift32: the labels need no quality, only speed and the same run for the same seed.
std::uint32_t Labels::below(std::uint32_t count) {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_ % count;
}

std::string Labels::next() {
  std::string label;
  label.reserve(32);
  label += adjectives[below(adjectives.size())];
  label += ' ';
  label += colours[below(colours.size())];
  label += ' ';
  label += nouns[below(nouns.size())];
  return label;
}

}  // namespace table_bench
