// The browser engine, driven natively: a page opened as in a fresh tab (mount, hooks and every
// answer the page asks for, until the loop is idle), and the re-renders that pointer moves cause.
// Answers come from the web folder and a generated guestbook, so the work is that of a real visit
// without the network.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pwa/testing/fake_browser.h"
#include "tests/bench/comment_list.h"
#include "tests/bench/orbelune_app.h"
#include "tests/bench/web_folder.h"
#include "tests/support/sha256.h"

namespace {

using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

const std::string origin = "http://localhost:8000";
constexpr std::size_t guestbook_size = 200;

// The digest line that the site API serves for a comment list.
std::string digest_line(const std::string& body) {
  return test_support::sha256_hex(body) + "\n";
}

// What every request of the pages gets, read once.
struct Answers {
  std::map<std::string, std::string> blocks;  // full address -> fragment
  std::string comments = bench::comment_list_json(guestbook_size);
  std::string comments_digest = digest_line(comments);
  std::string missing;  // the first fragment that could not be read

  Answers() {
    for (std::string block : {"blocks/snippets/bannerpanel.html", "blocks/pages/intro.html"}) {
      auto bytes = bench::read_web_file(block);
      if (!bytes && missing.empty()) missing = block;
      blocks[origin + "/web/" + block] = bytes.value_or("");
    }
  }
};

const Answers& answers() {
  static const Answers loaded;
  return loaded;
}

std::unique_ptr<FakeBrowser> scripted_browser() {
  auto browser = std::make_unique<FakeBrowser>(origin);
  for (const auto& [url, body] : answers().blocks) browser->serve(url, 200, body);
  browser->serve("/comment", 200, answers().comments);
  browser->serve("/commenthash", 200, answers().comments_digest);
  browser->serve("/checkonline", 200, R"({"status":true})");
  return browser;
}

// Opens `path` in a fresh browser on every iteration; making and dropping the browser is not
// timed. `storage` is the local storage the tab starts with.
template <class Check>
void open_page(benchmark::State& state, const std::string& path,
               const std::map<std::string, std::string>& storage, Check check) {
  if (!answers().missing.empty()) {
    state.SkipWithError(("cannot read web/" + answers().missing).c_str());
    return;
  }
  const auto& app = bench::orbelune_app();
  {
    auto browser = scripted_browser();
    browser->storage() = storage;
    browser->open(app, path);
    if (auto problem = check(*browser); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
  }
  std::unique_ptr<FakeBrowser> browser;
  for (auto _ : state) {
    state.PauseTiming();
    browser = scripted_browser();
    browser->storage() = storage;
    state.ResumeTiming();
    browser->open(app, path);
    benchmark::DoNotOptimize(browser->body());
    state.PauseTiming();
    browser.reset();
    state.ResumeTiming();
  }
}

// What is wrong with the guestbook after a visit, or "". A first visit logs one error: the empty
// cache does not decode, before the list arrives.
std::string guestbook_problem(FakeBrowser& browser, std::size_t errors, int list_requests,
                              int digest_requests) {
  if (browser.errors().size() != errors) return "unexpected errors on the home page";
  if (browser.count_requests("/comment") != list_requests) return "unexpected list requests";
  if (browser.count_requests("/commenthash") != digest_requests)
    return "unexpected digest requests";
  if (browser.find_all(".comment").size() != guestbook_size) return "the guestbook is incomplete";
  return "";
}

void BM_OpenHomeFirstVisit(benchmark::State& state) {
  open_page(state, "/", {},
            [](FakeBrowser& browser) { return guestbook_problem(browser, 1, 1, 0); });
}
BENCHMARK(BM_OpenHomeFirstVisit)->Name("Browser/open:home/first_visit");

void BM_OpenHomeCachedList(benchmark::State& state) {
  // The storage a first visit leaves: the list and its digest, so the tab asks for the digest
  // only.
  auto first = scripted_browser();
  first->open(bench::orbelune_app(), "/");
  const auto storage = first->storage();
  open_page(state, "/", storage,
            [](FakeBrowser& browser) { return guestbook_problem(browser, 0, 0, 1); });
}
BENCHMARK(BM_OpenHomeCachedList)->Name("Browser/open:home/cached_list");

// The Galaxies page's online indicators, in page order.
std::vector<std::string> lights(FakeBrowser& browser) {
  std::vector<std::string> out;
  for (auto* row : browser.find_all("#right li")) {
    if (auto* indicator = pwa::testing::query(row, "p")) out.push_back(indicator->inner_text());
  }
  return out;
}

void BM_OpenGalaxies(benchmark::State& state) {
  open_page(state, "/galaxies", {}, [](FakeBrowser& browser) {
    if (!browser.errors().empty()) return "the Galaxies page logged: " + browser.errors().front();
    if (lights(browser) != std::vector<std::string>(6, "Online")) {
      return std::string("the indicators do not show their answers");
    }
    return std::string();
  });
}
BENCHMARK(BM_OpenGalaxies)->Name("Browser/open:galaxies");

// The span that shows the GNU tooltip while the pointer is over it.
FakeNode* tooltip_text(FakeBrowser& browser) {
  for (auto* span : browser.find_all("span")) {
    if (span->inner_text() == "The GNU Project") return span;
  }
  return nullptr;
}

void BM_TooltipMouseMoves(benchmark::State& state) {
  constexpr int moves = 100;
  auto browser = scripted_browser();
  browser->open(bench::orbelune_app(), "/galaxies");
  FakeNode* text = tooltip_text(*browser);
  if (!text) {
    state.SkipWithError("no tooltip text on the Galaxies page");
    return;
  }
  FakeNode* place = text->parent;
  browser->mouse_over(text, 0, 0);
  if (place->children.size() != 2) {
    state.SkipWithError("the tooltip does not show");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    // Every move lands somewhere new, so each one changes the tooltip's position.
    for (int i = 0; i < moves; ++i) browser->mouse_move(text, i, round % 2 * 100 + i);
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * moves);
  if (place->children[1]->style("left") != std::to_string(moves - 1 + 20) + "px") {
    state.SkipWithError("the tooltip did not follow the pointer");
  }
}
BENCHMARK(BM_TooltipMouseMoves)->Name("Browser/rerender:tooltip_100_moves");

}  // namespace
