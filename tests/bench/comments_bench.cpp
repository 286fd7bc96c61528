// Decoding the guestbook's comment list, as the home page does with every list it receives or
// finds in local storage.

#include <benchmark/benchmark.h>

#include "entity/comment.h"
#include "tests/bench/comment_list.h"

namespace {

using namespace orbelune::entity;

void BM_DecodeComments(benchmark::State& state) {
  auto count = static_cast<std::size_t>(state.range(0));
  const std::string body = bench::comment_list_json(count);
  auto check = decode_comments(body);
  if (!check || check->size() != count) {
    state.SkipWithError("the generated list does not decode into its comments");
    return;
  }
  for (auto _ : state) {
    auto comments = decode_comments(body);
    benchmark::DoNotOptimize(comments);
  }
  state.counters["json_bytes"] = static_cast<double>(body.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_DecodeComments)->Name("DecodeComments")->Arg(200);

}  // namespace
