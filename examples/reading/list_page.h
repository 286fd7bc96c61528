#pragma once

// The list of every book: a form that adds one, a filter box, a choice of order, and a check
// box per book for whether it has been read, kept in local storage.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "examples/reading/book.h"
#include "pwa/component.h"
#include "pwa/derived.h"
#include "pwa/resource.h"

namespace reading {

class ListPage final : public pwa::ComponentOf<ListPage> {
 public:
  void on_route(pwa::Context& context) override;
  void on_mount(pwa::Context& context) override;
  pwa::PageHead head() const override { return {"Books - Reading list", ""}; }
  pwa::Node render() override;

 private:
  pwa::Node form_of_new_book();
  pwa::Node shown_books();
  pwa::Node row(const Book& book);
  void add(pwa::Context& context);

  std::vector<Book> filtered_and_sorted() const;

  pwa::Resource<BookList> books_;
  // The rows shown, computed again only when the list, the filter or the order changes: not
  // for each letter typed into the form.
  pwa::Derived<std::vector<Book>, std::string, std::string, unsigned> shown_;
  pwa::Resource<Book> added_;
  std::set<std::int64_t> read_;
  std::string filter_;
  std::string order_ = "title";
  std::string title_;
  std::string author_;
  // A field's problem is shown once it has been typed into, or the form sent.
  bool title_touched_ = false;
  bool author_touched_ = false;
};

}  // namespace reading
