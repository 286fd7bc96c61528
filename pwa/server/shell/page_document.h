#pragma once

// The complete HTML document of a routed page: the shell's head, the loading indicator and the
// page's tree as the server renders it.

#include <string>
#include <string_view>

#include "pwa/node.h"
#include "pwa/server/shell/shell.h"

namespace pwa::server {

class RenderContext;

// `page_url` is the requested address, written into og:url. `shell` is resolved. The title and
// description are the page's head() where it gives them, the shell's otherwise.
std::string page_document(const Shell& shell, std::string_view page_url, const Node& page);
// The same, with the hooks given `context`, which keeps what they said.
std::string page_document(const Shell& shell, std::string_view page_url, const Node& page,
                          RenderContext& context);

}  // namespace pwa::server
