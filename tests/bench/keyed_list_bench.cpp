// Reordering a list of 1,000 rows in the engine, driven natively: two rows swapped and the list
// rendered again, once with the rows keyed and once matched by position, side by side.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "pwa/app.h"
#include "pwa/component.h"
#include "pwa/event.h"
#include "pwa/testing/fake_browser.h"

namespace {

using namespace pwa;
using pwa::testing::FakeBrowser;

constexpr int rows = 1000;

// A page of `rows` rows; a click on the button swaps the second and the last but one.
template <bool Keyed>
struct Table final : ComponentOf<Table<Keyed>> {
  std::vector<int> ids;
  Table() {
    for (int i = 0; i < rows; ++i) ids.push_back(i);
  }
  Node render() override {
    auto row = [](std::size_t, int id) {
      return elem("tr").body(elem("td").text(std::to_string(id)),
                             elem("td").body(a().text("row " + std::to_string(id))));
    };
    Node body;
    if constexpr (Keyed) {
      body = range(
          ids, [](int id) { return id; }, row);
    } else {
      body = range(ids, row);
    }
    return div().body(elem("button").id("swap").on_click(
                          [this](Context&, Event&) { std::swap(ids[1], ids[rows - 2]); }),
                      elem("tbody").body(body));
  }
};

template <bool Keyed>
void BM_SwapRows(benchmark::State& state) {
  App app;
  app.route("/", Table<Keyed>{});
  FakeBrowser browser;
  browser.open(app, "/");
  auto* swap = browser.find("#swap");
  for (auto _ : state) browser.click(swap);
  // What one swap writes to the DOM.
  browser.reset_writes();
  browser.click(swap);
  state.counters["dom_writes"] = browser.writes(FakeBrowser::WriteEffect::move) +
                                 browser.writes(FakeBrowser::DomEdit::set_text);
}
BENCHMARK(BM_SwapRows<true>)->Name("Engine/swap_2_of_1000_rows/keyed");
BENCHMARK(BM_SwapRows<false>)->Name("Engine/swap_2_of_1000_rows/by_position");

}  // namespace
