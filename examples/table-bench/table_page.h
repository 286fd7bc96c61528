#pragma once

// The benchmark's one page: six buttons over a table of rows that can be created, replaced,
// updated, selected, swapped, removed and cleared. Rows are keyed by their id, so a row's DOM
// follows the row.

#include <cstdint>
#include <string>
#include <vector>

#include "examples/table-bench/labels.h"
#include "pwa/base/shared_text.h"
#include "pwa/component.h"
#include "pwa/kept_node.h"
#include "pwa/selection.h"

namespace table_bench {

struct Row {
  std::uint32_t id = 0;
  pwa::SharedText label;  // shared with the row's component, not copied into it
  // The row's node, built again when its label changes: the table's other changes (rows
  // exchanged, taken out, added) give the engine the nodes it shows for the rows they leave.
  pwa::KeptNode<pwa::SharedText> shown;
};

// One row of the table. A component of its own, so that a change to the table renders again
// only the rows whose configuration changed, and a change of the selected row only the two
// rows it concerns: each row asks the table's selection about its own id.
class TableRow final : public pwa::ComponentOf<TableRow> {
 public:
  pwa::Node render() override;
  static auto configuration() {
    return pwa::fields(&TableRow::Iid, &TableRow::Ilabel, &TableRow::Iselection,
                       &TableRow::Ion_select, &TableRow::Ion_remove);
  }

  std::uint32_t Iid = 0;
  pwa::SharedText Ilabel;
  const pwa::Selection<std::uint32_t>* Iselection = nullptr;
  // The table's, the same at every render of it, so they leave the row's configuration equal.
  pwa::Callback<void(std::uint32_t)> Ion_select;
  pwa::Callback<void(std::uint32_t)> Ion_remove;

 private:
  // The cells that show nothing but the row's id, built once for the row's life: a new label
  // or selection builds the label's cell alone, and the engine passes the others over.
  pwa::KeptNode<std::uint32_t> id_cell_;
  pwa::KeptNode<std::uint32_t> remove_cell_;
};

class TablePage final : public pwa::ComponentOf<TablePage> {
 public:
  pwa::Node render() override;

  // What the buttons and the row links do.
  void run();       // replaces the rows with 1,000 new ones
  void run_lots();  // replaces them with 10,000
  void add();       // appends 1,000
  void update();    // appends " !!!" to the label of every 10th row
  void clear();
  void swap_rows();  // exchanges the second row and the 999th
  void select(std::uint32_t id);
  void remove(std::uint32_t id);

  const std::vector<Row>& rows() const { return rows_; }
  std::uint32_t selected() const { return selection_.value(); }

 private:
  void append(std::size_t count);
  pwa::Node row_node(const Row& r);

  std::vector<Row> rows_;
  // The title and the buttons, which no change of the rows touches.
  pwa::KeptNode<bool> header_;
  std::uint32_t next_id_ = 1;
  pwa::Selection<std::uint32_t> selection_;  // 0: none
  Labels labels_;
};

}  // namespace table_bench
