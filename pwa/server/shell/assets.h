#pragma once

// The shell's scripts and sheet as their files under assets/ hold them, compiled in by the
// build (cmake/pwa_embed_text.cmake). The shell's resources are these after a prefix that
// only the site can write: its version, its cache, its settings.

#include <string_view>

namespace pwa::server::assets {

// What starts the app, in the edit loop's form; loader_script() cuts the release form from it.
extern const std::string_view loader_js;
// The offline worker, after the lines that name its version, cache and resources.
extern const std::string_view worker_js;
// The loading layer's and the default menu button's style.
extern const std::string_view shell_css;

}  // namespace pwa::server::assets
