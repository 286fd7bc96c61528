#include "examples/table-bench/table_page.h"

#include <algorithm>
#include <utility>

#include "pwa/base/text.h"
#include "pwa/context.h"
#include "pwa/event.h"

namespace table_bench {

using pwa::Context;
using pwa::Event;
using pwa::Node;

void TablePage::append(std::size_t count) {
  rows_.reserve(rows_.size() + count);
  for (std::size_t i = 0; i < count; ++i) rows_.push_back({next_id_++, labels_.next(), {}});
}

void TablePage::run() {
  rows_.clear();
  append(1000);
  selection_.select(0);
}

void TablePage::run_lots() {
  rows_.clear();
  append(10000);
  selection_.select(0);
}

void TablePage::add() {
  append(1000);
}

void TablePage::update() {
  for (std::size_t i = 0; i < rows_.size(); i += 10) rows_[i].label = rows_[i].label.str() + " !!!";
}

void TablePage::clear() {
  rows_.clear();
  selection_.select(0);
}

void TablePage::swap_rows() {
  if (rows_.size() > 998) std::swap(rows_[1], rows_[998]);
}

// Renders the row that was selected and the one that is, not the table.
void TablePage::select(std::uint32_t id) {
  selection_.select(id);
}

void TablePage::remove(std::uint32_t id) {
  auto found = std::find_if(rows_.begin(), rows_.end(), [id](const Row& r) { return r.id == id; });
  if (found != rows_.end()) rows_.erase(found);
  // Called by a row's handler, which renders the row only.
  invalidate();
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
  // The kept cells' handlers name this instance, which is the mounted one: the engine renders
  // only mounted components, and copies a component only from the table's fresh description.
  return pwa::elem("tr")
      .cls(Iselection->is(Iid) ? "danger" : "")
      .body(id_cell_(Iid, [&] { return pwa::elem("td").cls("col-md-1").text(pwa::decimal(Iid)); }),
            pwa::elem("td")
                .cls("col-md-4")
                .body(pwa::a()
                          .on_click([this](Context&, Event&) { Ion_select(Iid); })
                          .text(Ilabel.str())),
            remove_cell_(Iid,
                         [&] {
                           return pwa::elem("td")
                               .cls("col-md-1")
                               .body(pwa::a()
                                         .on_click([this](Context&, Event&) { Ion_remove(Iid); })
                                         .body(pwa::span()
                                                   .cls("glyphicon glyphicon-remove")
                                                   .attr("aria-hidden", "true")));
                         }),
            pwa::elem("td").cls("col-md-6"));
}

// Keyed by id inside the build, so that the node kept is the keyed one.
Node TablePage::row_node(const Row& r) {
  return r.shown(r.label, [&] {
    TableRow row;
    row.Iid = r.id;
    row.Ilabel = r.label;
    row.Iselection = &selection_;
    row.Ion_select = [this](std::uint32_t id) { select(id); };
    row.Ion_remove = [this](std::uint32_t id) { remove(id); };
    return Node(row).with_key(pwa::decimal(r.id));
  });
}

Node TablePage::render() {
  Node header = header_(true, [this] {
    return pwa::div()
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
                    button("swaprows", "Swap Rows", &TablePage::swap_rows, this)))));
  });
  return pwa::div()
      .cls("container")
      .body(header,
            pwa::elem("table")
                .cls("table table-hover table-striped test-data")
                .body(pwa::elem("tbody").id("tbody").body(
                    pwa::range(rows_, [this](std::size_t, const Row& r) { return row_node(r); }))),
            pwa::span().cls("preloadicon glyphicon glyphicon-remove").attr("aria-hidden", "true"));
}

}  // namespace table_bench
