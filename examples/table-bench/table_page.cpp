#include "examples/table-bench/table_page.h"

#include <algorithm>
#include <utility>

#include "pwa/context.h"
#include "pwa/event.h"

namespace table_bench {

using pwa::Context;
using pwa::Event;
using pwa::Node;

void TablePage::append(std::size_t count) {
  rows_.reserve(rows_.size() + count);
  for (std::size_t i = 0; i < count; ++i) rows_.push_back({next_id_++, labels_.next()});
}

void TablePage::run() {
  rows_.clear();
  append(1000);
  selected_ = 0;
}

void TablePage::run_lots() {
  rows_.clear();
  append(10000);
  selected_ = 0;
}

void TablePage::add() {
  append(1000);
}

void TablePage::update() {
  for (std::size_t i = 0; i < rows_.size(); i += 10) rows_[i].label = rows_[i].label.str() + " !!!";
}

void TablePage::clear() {
  rows_.clear();
  selected_ = 0;
}

void TablePage::swap_rows() {
  if (rows_.size() > 998) std::swap(rows_[1], rows_[998]);
}

void TablePage::select(std::uint32_t id) {
  selected_ = id;
}

void TablePage::remove(std::uint32_t id) {
  auto found = std::find_if(rows_.begin(), rows_.end(), [id](const Row& r) { return r.id == id; });
  if (found != rows_.end()) rows_.erase(found);
}

namespace {

pwa::Element button(std::string id, std::string title, void (TablePage::*act)(), TablePage* page) {
  return pwa::div()
      .cls("col-sm-6 smallpad")
      .body(pwa::elem("button")
                .cls("btn btn-primary btn-block")
                .attr("type", "button")
                .id(std::move(id))
                .on_click([page, act](Context&, Event&) { (page->*act)(); })
                .text(std::move(title)));
}

}  // namespace

Node TableRow::render() {
  TablePage* page = Ipage;
  std::uint32_t id = Iid;
  return pwa::elem("tr")
      .cls(Iselected ? "danger" : "")
      .body(pwa::elem("td").cls("col-md-1").text(std::to_string(id)),
            pwa::elem("td")
                .cls("col-md-4")
                .body(pwa::a()
                          .on_click([page, id](Context&, Event&) { page->select(id); })
                          .text(Ilabel.str())),
            pwa::elem("td")
                .cls("col-md-1")
                .body(pwa::a()
                          .on_click([page, id](Context&, Event&) { page->remove(id); })
                          .body(pwa::span()
                                    .cls("glyphicon glyphicon-remove")
                                    .attr("aria-hidden", "true"))),
            pwa::elem("td").cls("col-md-6"));
}

Node TablePage::render() {
  return pwa::div()
      .cls("container")
      .body(pwa::div()
                .cls("jumbotron")
                .body(pwa::div().cls("row").body(
                    pwa::div().cls("col-md-6").body(pwa::elem("h1").text("pwa keyed")),
                    pwa::div()
                        .cls("col-md-6")
                        .body(pwa::div().cls("row").body(
                            button("run", "Create 1,000 rows", &TablePage::run, this),
                            button("runlots", "Create 10,000 rows", &TablePage::run_lots, this),
                            button("add", "Append 1,000 rows", &TablePage::add, this),
                            button("update", "Update every 10th row", &TablePage::update, this),
                            button("clear", "Clear", &TablePage::clear, this),
                            button("swaprows", "Swap Rows", &TablePage::swap_rows, this))))),
            pwa::elem("table")
                .cls("table table-hover table-striped test-data")
                .body(pwa::elem("tbody").id("tbody").body(pwa::range(
                    rows_, [](const Row& r) { return r.id; },
                    [this](std::size_t, const Row& r) {
                      TableRow row;
                      row.Iid = r.id;
                      row.Ilabel = r.label;
                      row.Iselected = r.id == selected_;
                      row.Ipage = this;
                      return row;
                    }))),
            pwa::span().cls("preloadicon glyphicon glyphicon-remove").attr("aria-hidden", "true"));
}

}  // namespace table_bench
