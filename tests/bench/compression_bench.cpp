// The site behind the compression layer at the server's level (1). A page is compressed on every
// request; a static file is marked constant, so once its kept form is made its compressed bytes
// come from the layer's cache while the site still reads the file to answer. sent_bytes is what
// the visitor downloads, so the page rows set brotli's fast quality against gzip's level 1.

#include <benchmark/benchmark.h>

#include "pwa/server/encoding/compression.h"
#include "pwa/server/site.h"
#include "src/shell_settings.h"
#include "tests/bench/orbelune_app.h"
#include "tests/bench/web_folder.h"

namespace {

using namespace pwa::server;

void compressed_target(benchmark::State& state, const std::string& target,
                       const std::string& encoding) {
  Site site(bench::orbelune_app().router(), orbelune::orbelune_shell(),
            std::string(bench::web_folder));
  auto encoder = std::make_shared<BackgroundEncoder>();
  auto handler = compress(site.handler(), 1, encoder);
  Request request{http::verb::get, target, 11};
  request.set(http::field::host, "localhost:8000");
  request.set(http::field::accept_encoding, encoding);

  handler(request, "127.0.0.1");
  encoder->wait_idle();
  auto first = handler(request, "127.0.0.1");
  if (first.status != http::status::ok || first.field("Content-Encoding") != encoding) {
    state.SkipWithError(("GET " + target + " is not a " + encoding + " 200").c_str());
    return;
  }
  std::size_t compressed = first.body_length().value_or(0);
  std::size_t plain = site.handle(request).body().size();
  for (auto _ : state) {
    auto response = handler(request, "127.0.0.1");
    benchmark::DoNotOptimize(response.body().data());
  }
  state.counters["body_bytes"] = static_cast<double>(plain);
  state.counters["sent_bytes"] = static_cast<double>(compressed);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain));
}

void register_benchmarks() {
  const std::pair<std::string, std::string> targets[] = {
      {"page:home", "/"}, {"static:style.css", "/web/static/style.css"}};
  for (const auto& [name, target] : targets) {
    for (std::string encoding : {"gzip", "deflate", "br"}) {
      benchmark::RegisterBenchmark(("Compressed/" + name + "/" + encoding).c_str(),
                                   compressed_target, target, encoding);
    }
  }
}

const int registered = (register_benchmarks(), 0);

}  // namespace
