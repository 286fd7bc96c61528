// Whatever target a request names, no answer shows a file from outside the static folder; and
// a relative path the check accepts never leaves the folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pwa/server/files/static_folder.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/site_fixture.h"

namespace {

bool stays_inside(const std::filesystem::path& relative) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
  for (const auto& segment : relative) {
    if (segment.empty() || segment == "." || segment == "..") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::SiteFixture fixture;
  std::string_view target(reinterpret_cast<const char*>(data), size);

  if (auto relative = pwa::server::safe_relative_path(target)) FUZZ_CHECK(stays_inside(*relative));

  if (target.find_first_of("\r\n") != std::string_view::npos) return 0;
  auto request = fuzz::parse_request("GET " + std::string(target) + " HTTP/1.1\r\nHost: x");
  if (!request) return 0;
  auto response = pwa::server::to_response(fixture.site->handle(*request));
  FUZZ_CHECK(response.body().find(fuzz::secret) == std::string::npos);
  return 0;
}
