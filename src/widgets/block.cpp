/*
 * Implements the two content boxes, whose setters fill fields and return the box itself so that
 * calls chain until render wraps the result in a "block" div. Class adds to what is there, while
 * ID and Src replace it: Class("right").Class("contentblock") keeps both names, but a second Src
 * drops the first.
 */
#include "src/widgets/block.h"

#include "src/widgets/html_doc.h"

namespace orbelune {

using pwa::append_class;
using pwa::div;
using pwa::Node;

htmlBlock newHTMLBlock() {
  return {};
}

htmlBlock& htmlBlock::Class(const char* added) {
  append_class(Iclass, added);
  return *this;
}

htmlBlock& htmlBlock::ID(std::string id) {
  Iid = std::move(id);
  return *this;
}

htmlBlock& htmlBlock::Src(std::string src) {
  Isrc = std::move(src);
  return *this;
}

htmlBlock& htmlBlock::Src(const char* src) {
  Isrc = src;
  return *this;
}

Node htmlBlock::render() {
  // The box passes on only the path; fetching and showing the fragment is left to the inner
  // component.
  return div().cls("block").cls(Iclass).id(Iid).body(newRemoteHTMLDoc().Src(Isrc));
}

uiBlock newUIBlock() {
  return {};
}

uiBlock& uiBlock::Class(const char* added) {
  append_class(Iclass, added);
  return *this;
}

uiBlock& uiBlock::ID(std::string id) {
  Iid = std::move(id);
  return *this;
}

Node uiBlock::render() {
  return div().cls("block").cls(Iclass).id(Iid).body(Iui);
}

}  // namespace orbelune
