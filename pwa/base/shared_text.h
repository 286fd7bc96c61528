#pragma once

// An immutable text that copies by reference. A list's item configurations are built afresh at
// every render of the list; with their texts held this way, building them copies no characters
// and comparing an unchanged one with the mounted one is a pointer comparison.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pwa {

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)  // NOLINT(google-explicit-constructor): stands in for a string
      : text_(std::make_shared<const std::string>(std::move(text))) {}

  const std::string& str() const { return text_ ? *text_ : empty(); }
  operator std::string_view() const { return str(); }  // NOLINT(google-explicit-constructor)

  // The same text: the same block, or equal characters.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }

 private:
  static const std::string& empty() {
    static const std::string none;
    return none;
  }

  std::shared_ptr<const std::string> text_;
};

}  // namespace pwa
