// pwa-precompress FOLDER...: writes the gzip (.gz) and brotli (.br) forms beside every file
// under each folder that gains from them, at the highest levels, for a file server that sends
// them as they are (nginx's gzip_static and brotli_static). Run it again after a file changes:
// each run makes every form anew.

#include <iostream>
#include <string_view>

#include "pwa/server/encoding/precompressed.h"

namespace {

constexpr std::string_view usage = "Usage: pwa-precompress FOLDER...\n";

constexpr std::string_view help =
    "Writes the gzip (.gz, level 9) and brotli (.br, quality 11) forms beside every file under\n"
    "each FOLDER that gains from them (text, scripts, style sheets, JSON, SVG, WebAssembly),\n"
    "for a file server that sends them as they are, such as nginx with gzip_static and\n"
    "brotli_static. Each run makes every form anew: run it again after a file changes, or a\n"
    "stale form would be sent in place of the file.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when every form was written, 1 when one could not be (the line on standard\n"
    "error names it), 2 without a folder.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << usage << help;
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "pwa-precompress " << PWA_TOOLS_VERSION << "\n";
    return 0;
  }
  if (argc < 2) {
    std::cerr << usage;
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (auto error = pwa::server::precompress_folder(argv[i]); !error.empty()) {
      std::cerr << "pwa-precompress: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
