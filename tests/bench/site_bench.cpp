// The site handler without the compression layer: a routed page rendered into its whole
// document, and a static file read from the web folder.

#include <benchmark/benchmark.h>

#include "pwa/server/site.h"
#include "src/shell_settings.h"
#include "tests/bench/orbelune_app.h"
#include "tests/bench/web_folder.h"

namespace {

using namespace pwa::server;

Request get(std::string_view target) {
  Request request{http::verb::get, target, 11};
  request.set(http::field::host, "localhost:8000");
  return request;
}

void handle_target(benchmark::State& state, const std::string& target) {
  Site site(bench::orbelune_app().router(), orbelune::orbelune_shell(),
            std::string(bench::web_folder));
  auto request = get(target);
  // The first answer fixes the version and the shell's resources; that is start-up work.
  auto first = site.handle(request);
  if (first.status != http::status::ok) {
    state.SkipWithError(("GET " + target + " is not 200").c_str());
    return;
  }
  std::size_t bytes = first.body().size();
  for (auto _ : state) {
    auto response = site.handle(request);
    benchmark::DoNotOptimize(response.body().data());
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void register_benchmarks() {
  for (const auto& page : bench::routed_pages()) {
    benchmark::RegisterBenchmark(("SiteHandle/page:" + page.name).c_str(), handle_target,
                                 page.path);
  }
  benchmark::RegisterBenchmark("SiteHandle/static:style.css", handle_target,
                               std::string("/web/static/style.css"));
}

const int registered = (register_benchmarks(), 0);

}  // namespace
