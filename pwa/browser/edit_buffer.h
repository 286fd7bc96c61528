#pragma once

// The DOM writes of one update pass, recorded in wasm memory so that the page's JavaScript
// applies them all in one call (see dom_calls.cpp). A call across the wasm boundary costs more
// than most DOM writes themselves, and decoding each string on its own more still.
//
// The buffer is a list of 32-bit words: an edit's number (pwa/engine/dom_edits.h), then its
// operands. A text operand is two words, its start and length in the pass's text bytes, with
// the length's top bit set when the text is plain ASCII (the page then reads it straight out of one
// decoding of all the bytes). A name operand (tag, attribute name, style property) is an index into
// a table of names kept for the page's lifetime: a name is sent once, by `define_name`, and used by
// index from then on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/engine/dom_edits.h"

namespace pwa::browser {

// One batch of edits as the page reads it.
struct Edits {
  std::vector<std::uint32_t> words;
  std::string texts;
};

class EditBuffer {
 public:
  void op(engine::DomEdit op);
  void word(std::uint32_t value);
  void text(std::string_view text);
  // The index of `name`, sent to the page first when it is new. Called before the op that uses
  // it, so that the name's own edit doesn't land among that op's operands.
  std::uint32_t name(std::string_view name);

  bool empty() const { return edits_.words.empty(); }
  // Moves the recorded edits into `batch` (emptied first), keeping the names the page has been
  // sent.
  void take(Edits& batch);

 private:
  Edits edits_;
  // The names sent so far, by index, and an open-addressing table of index + 1 by hash: a few
  // lines instead of a standard hash map, which weighs kilobytes in the download.
  std::vector<std::string> names_;
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(64);
};

}  // namespace pwa::browser
