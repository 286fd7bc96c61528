#pragma once

// The DOM writes of one update pass, recorded in wasm memory so that the page's JavaScript
// applies them all in one call (see dom_calls.cpp). A call across the wasm boundary costs more
// than most DOM writes themselves, and decoding each string on its own more still.
//
// The buffer is a list of 32-bit words: an opcode, then its operands. A text operand is two
// words, its start and length in the pass's text bytes, with the length's top bit set when the
// text is plain ASCII (the page then reads it straight out of one decoding of all the bytes). A
// name operand (tag, attribute name, style property) is an index into a table of names kept for
// the page's lifetime: a name is sent once, by `define_name`, and used by index from then on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pwa::browser {

// Every edit, by name and number, with its operands. The enum below and the page's applier
// (dom_calls.cpp, which names each case after its edit) are both made from this one list, so
// the two cannot fall out of step.
#define PWA_EDIT_OPS(X)                                                               \
  X(define_name, 1)      /* name index, text */                                       \
  X(create_element, 2)   /* node, name */                                             \
  X(create_text, 3)      /* node, text */                                             \
  X(create_raw_html, 4)  /* node, text */                                             \
  X(set_text, 5)         /* node, text */                                             \
  X(set_attribute, 6)    /* node, name, text */                                       \
  X(remove_attribute, 7) /* node, name */                                             \
  X(set_style, 8)        /* node, name, text */                                       \
  X(remove_style, 9)     /* node, name */                                             \
  X(add_listener, 10)    /* node, name (event type), listener */                      \
  X(remove_listener, 11) /* node, name (event type), listener */                      \
  X(append_child, 12)    /* parent, child */                                          \
  X(insert_before, 13)   /* parent, node, before (0: at the end) */                   \
  X(replace, 14)         /* old node, replacement */                                  \
  X(remove, 15)          /* node */                                                   \
  X(release, 16)         /* node */                                                   \
  X(show_page, 17)       /* node */                                                   \
  X(set_title, 18)       /* text */                                                   \
  X(set_background, 19)  /* text (classes), text (html) */                            \
  X(set_property, 20)    /* node, name, text (empty: false for a boolean property) */ \
  X(set_head, 21)        /* text (title), text (description); empty: the shell's */

#define PWA_EDIT_OP_ENUMERATOR(name, number) name = number,
enum class EditOp : std::uint32_t { PWA_EDIT_OPS(PWA_EDIT_OP_ENUMERATOR) };
#undef PWA_EDIT_OP_ENUMERATOR

// One batch of edits as the page reads it.
struct Edits {
  std::vector<std::uint32_t> words;
  std::string texts;
};

class EditBuffer {
 public:
  void op(EditOp op);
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
