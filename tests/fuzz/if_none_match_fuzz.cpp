// Only the exact ETag is answered 304, and a 304 carries the ETag and no body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/site_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace http = pwa::server::http;
  static fuzz::SiteFixture fixture;
  std::string_view value(reinterpret_cast<const char*>(data), size);
  if (value.find_first_of("\r\n") != std::string_view::npos) return 0;

  auto request = fuzz::parse_request("GET /web/style.css HTTP/1.1\r\nHost: x\r\nIf-None-Match: " +
                                     std::string(value));
  if (!request) return 0;
  auto response = pwa::server::to_response(fixture.site->handle(*request));
  FUZZ_CHECK(response[http::field::etag] == "\"fuzz\"");
  bool matches = (*request)[http::field::if_none_match] == "\"fuzz\"";
  if (matches) {
    FUZZ_CHECK(response.result() == http::status::not_modified);
    FUZZ_CHECK(response.body().empty());
  } else {
    FUZZ_CHECK(response.result() == http::status::ok);
    FUZZ_CHECK(response.body() == "body{}");
  }
  return 0;
}
