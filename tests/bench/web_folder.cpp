#include "tests/bench/web_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench {

std::optional<std::string> read_web_file(std::string_view relative) {
  std::ifstream in(std::filesystem::path(web_folder) / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

}  // namespace bench
