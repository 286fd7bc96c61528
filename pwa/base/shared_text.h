#pragma once

// An immutable text that copies by reference. A list's item configurations are built afresh at
// every render of the list; with their texts held this way, building them copies no characters
// and comparing an unchanged one with the mounted one is a pointer comparison.

#include <string>
#include <string_view>
#include <utility>

#include "pwa/base/ref.h"

namespace pwa {

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)  // NOLINT(google-explicit-constructor): stands in for a string
      : text_(make_ref<const Block>(std::move(text))) {}

  const std::string& str() const { return text_ ? text_->text : empty(); }
  operator std::string_view() const { return str(); }  // NOLINT(google-explicit-constructor)

  // The same text: the same block, or equal characters.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }

 private:
  struct Block : RefCounted {
    explicit Block(std::string given) : text(std::move(given)) {}
    std::string text;
  };

  static const std::string& empty() {
    static const std::string none;
    return none;
  }

  Ref<const Block> text_;
};

}  // namespace pwa
