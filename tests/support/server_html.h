#pragma once

// A tree written as the server writes it into a page, for tests that compare with what a
// browser shows or hydrates.

#include <string>

#include "pwa/html/writer.h"
#include "pwa/node.h"
#include "pwa/server/shell/render_context.h"

namespace test_support {

inline std::string server_html(const pwa::Node& node) {
  std::string out;
  pwa::server::RenderContext context;
  pwa::write_html(out, node, context);
  return out;
}

}  // namespace test_support
