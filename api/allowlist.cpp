#include "api/allowlist.h"

#include "api/probe_target.h"
#include "pwa/base/text.h"
#include "pwa/server/http/whole_file.h"

namespace api {

pwa::Result<std::vector<std::string>> parse_allowlist(std::string_view text) {
  std::vector<std::string> addresses;
  std::size_t line_number = 0;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = pwa::trim(text.substr(0, end), pwa::white_space);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    if (auto target = parse_probe_target(line); !target) {
      return pwa::Error{"line " + std::to_string(line_number) + ": \"" + std::string(line) +
                        "\": " + target.error()};
    }
    addresses.emplace_back(line);
  }
  return addresses;
}

pwa::Result<std::vector<std::string>> read_allowlist(const std::string& path) {
  auto text = pwa::server::read_whole_file(path);
  if (!text) return pwa::Error{"allowlist: cannot read " + path};
  auto parsed = parse_allowlist(*text);
  if (!parsed) return pwa::Error{"allowlist " + path + ": " + parsed.error()};
  return parsed;
}

}  // namespace api
