#include "pwa/html/tag_name.h"

#include <cctype>

namespace pwa {

std::string gumbo_tag_name(const GumboElement& element) {
  if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    if (const char* adjusted = gumbo_normalize_svg_tagname(&original)) return adjusted;
  }
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  std::string name(original.data, original.length);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace pwa
