// pwa-precompress FOLDER...: writes the gzip (.gz) and brotli (.br) forms beside every file
// under each folder that gains from them, at the highest levels, for a file server that sends
// them as they are (nginx's gzip_static and brotli_static). Run it again after a file changes:
// each run makes every form anew.

#include <iostream>
#include <string_view>

#include "pwa/server/precompressed.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) == "--help") {
    std::cerr << "usage: pwa-precompress FOLDER...\n";
    return argc < 2 ? 2 : 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (auto error = pwa::server::precompress_folder(argv[i]); !error.empty()) {
      std::cerr << "pwa-precompress: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
