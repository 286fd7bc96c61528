/*
 * Turns a path or full address into a request and reports its outcome through one callback. The
 * address is settled first, as a Result, so that a bad one ends the call before anything is sent;
 * done is then moved into the response handler, which calls it once.
 */
#include "src/data/fragment_fetch.h"

#include <algorithm>

#include "pwa/base/text.h"
#include "pwa/base/url.h"

namespace orbelune {

namespace {

bool has_control_character(const std::string& address) {
  // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and count as a
  // control character.
  return std::any_of(address.begin(), address.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

void get(pwa::Services& context, const std::string& path,
         pwa::Callback<void(pwa::Result<std::string>)> done) {
  pwa::Result<std::string> address = path;
  if (!path.starts_with("http")) {
    address = pwa::with_path(context.page_url(), path);
  } else if (has_control_character(path)) {
    address = pwa::Error{"parse \"" + path + "\": invalid control character in URL"};
  }
  if (!address) {
    context.print("Error at getting html page\n");
    // Here done runs before get returns, so callers cannot count on it coming later.
    return done(pwa::Error{address.error()});
  }
  context.fetch(pwa::HttpRequest::get(*address),
                [done = std::move(done)](pwa::Result<pwa::HttpResponse> response) {
                  if (!response) return done(pwa::Error{response.error()});
                  if (response->status >= 400) {
                    return done(pwa::Error{"status " + pwa::decimal(response->status)});
                  }
                  done(std::move(response->body));
                });
}

}  // namespace orbelune
