#pragma once

// Every DOM edit the engine asks of a host, by name and number, with its operands. The one
// list: the browser's edit buffer writes these numbers and its page-side applier names each
// case after its edit (pwa/browser/dom_calls.cpp); the tests' in-memory browser counts its
// writes by the same names, so a test that names an edit that does not exist does not compile.

#include <cstdint>

namespace pwa::engine {

#define PWA_DOM_EDITS(X)                                                              \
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
  X(set_head, 21)        /* text (title), text (description); empty: the shell's */   \
  X(keep_shape, 22)      /* node, copy */                                             \
  X(clone_shape, 23)     /* kept copy, then a node for each of its nodes in document order */

#define PWA_DOM_EDIT_ENUMERATOR(name, number) name = (number),
enum class DomEdit : std::uint32_t { PWA_DOM_EDITS(PWA_DOM_EDIT_ENUMERATOR) };
#undef PWA_DOM_EDIT_ENUMERATOR

}  // namespace pwa::engine
