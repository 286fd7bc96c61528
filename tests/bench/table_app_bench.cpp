// The table benchmark's app (examples/table-bench/) driven natively in the in-memory browser:
// the operations that touch a few rows of 1,000, where an update should cost what it changes.
// Each iteration is one click and the update pass after it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "examples/table-bench/table_page.h"
#include "pwa/app.h"
#include "pwa/testing/fake_browser.h"

namespace {

using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

// The label link of a row, which selects it.
auto label_of_row(std::size_t index) {
  return [index](FakeBrowser& browser) -> FakeNode* {
    auto rows = browser.find_all("#tbody tr");
    return rows.size() > index ? rows[index]->children.at(1)->children.at(0) : nullptr;
  };
}

// Opens the app with 1,000 rows, then clicks the first target and the second by turns, one
// click an iteration; `dom_writes` counts the moves, texts and classes that one click writes.
template <class Target, class OtherTarget>
void run_clicks(benchmark::State& state, Target target_of, OtherTarget other_target_of) {
  pwa::App app;
  app.fallback(table_bench::TablePage());
  app.copy_repeated_shapes();
  FakeBrowser browser;
  browser.open(app, "/");
  browser.click(browser.find("#run"));
  browser.run_until_idle();
  FakeNode* targets[] = {target_of(browser), other_target_of(browser)};
  if (!targets[0] || !targets[1] || browser.find_all("#tbody tr").size() != 1000) {
    state.SkipWithError("the table did not show 1,000 rows");
    return;
  }
  std::size_t clicks = 0;
  for (auto _ : state) {
    browser.click(targets[clicks++ % 2]);
    browser.run_until_idle();
  }
  browser.reset_writes();
  browser.click(targets[clicks % 2]);
  browser.run_until_idle();
  state.counters["dom_writes"] = browser.writes(FakeBrowser::WriteEffect::move) +
                                 browser.writes(FakeBrowser::DomEdit::set_text) +
                                 browser.writes(FakeBrowser::DomEdit::set_attribute, "class");
}

auto button(const char* selector) {
  return [selector](FakeBrowser& browser) { return browser.find(selector); };
}

void BM_Select(benchmark::State& state) {
  run_clicks(state, label_of_row(4), label_of_row(5));
}
void BM_Swap(benchmark::State& state) {
  run_clicks(state, button("#swaprows"), button("#swaprows"));
}
void BM_Update(benchmark::State& state) {
  run_clicks(state, button("#update"), button("#update"));
}
void BM_Replace(benchmark::State& state) {
  run_clicks(state, button("#run"), button("#run"));
}
// Removes the fifth row at each click; a fresh table of 1,000 rows, made outside the timed part,
// stands in for the removed ones every 500 clicks.
void BM_Remove(benchmark::State& state) {
  pwa::App app;
  app.fallback(table_bench::TablePage());
  app.copy_repeated_shapes();
  FakeBrowser browser;
  browser.open(app, "/");
  auto fresh_table = [&browser] {
    browser.click(browser.find("#run"));
    browser.run_until_idle();
  };
  fresh_table();
  auto remove_link = [&browser] {
    return browser.find_all("#tbody tr")[4]->children.at(2)->children.at(0);
  };
  std::size_t clicks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (++clicks % 500 == 0) fresh_table();
    FakeNode* link = remove_link();
    state.ResumeTiming();
    browser.click(link);
    browser.run_until_idle();
  }
  browser.reset_writes();
  browser.click(remove_link());
  browser.run_until_idle();
  state.counters["dom_writes"] = browser.writes(FakeBrowser::WriteEffect::move) +
                                 browser.writes(FakeBrowser::DomEdit::remove) +
                                 browser.writes(FakeBrowser::DomEdit::set_text);
}
// TABLE_APP_ITERATIONS fixes the number of clicks, so that two runs under callgrind, of 1 and
// of 11 clicks say, give the instructions of ten clicks as their difference.
void fixed_iterations(benchmark::internal::Benchmark* benchmark) {
  if (const char* count = std::getenv("TABLE_APP_ITERATIONS")) {
    benchmark->Iterations(std::strtoll(count, nullptr, 10));
  }
}

// Creates 1,000 rows in an empty table at each click; clearing them again is not timed.
void BM_Create(benchmark::State& state) {
  pwa::App app;
  app.fallback(table_bench::TablePage());
  app.copy_repeated_shapes();
  FakeBrowser browser;
  browser.open(app, "/");
  FakeNode* run = browser.find("#run");
  FakeNode* clear = browser.find("#clear");
  for (auto _ : state) {
    browser.click(run);
    browser.run_until_idle();
    state.PauseTiming();
    browser.click(clear);
    browser.run_until_idle();
    state.ResumeTiming();
  }
  if (!browser.find_all("#tbody tr").empty()) state.SkipWithError("the table was not cleared");
}
BENCHMARK(BM_Create)->Name("TableApp/create_1000_rows")->Apply(fixed_iterations);
BENCHMARK(BM_Replace)->Name("TableApp/replace_1000_rows")->Apply(fixed_iterations);
BENCHMARK(BM_Select)->Name("TableApp/select_row_of_1000")->Apply(fixed_iterations);
BENCHMARK(BM_Swap)->Name("TableApp/swap_2_of_1000_rows")->Apply(fixed_iterations);
BENCHMARK(BM_Update)->Name("TableApp/update_every_10th_of_1000")->Apply(fixed_iterations);
BENCHMARK(BM_Remove)->Name("TableApp/remove_row_of_1000")->Apply(fixed_iterations);

}  // namespace
