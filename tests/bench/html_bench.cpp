// Writing one page's tree as HTML on its own, without the document around it.

#include <benchmark/benchmark.h>

#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "src/pages/galaxies_page.h"

namespace {

std::string galaxies_html() {
  pwa::server::RenderContext context;
  std::string out;
  pwa::write_html(out, orbelune::NewGalaxiesPage(), context);
  return out;
}

void BM_WriteHtmlGalaxies(benchmark::State& state) {
  std::size_t bytes = galaxies_html().size();
  if (galaxies_html().find("The GNU Project") == std::string::npos) {
    state.SkipWithError("the Galaxies page is not written whole");
    return;
  }
  for (auto _ : state) {
    auto out = galaxies_html();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["html_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteHtmlGalaxies)->Name("WriteHtml/page:galaxies");

}  // namespace
