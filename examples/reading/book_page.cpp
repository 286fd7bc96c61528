#include "examples/reading/book_page.h"

#include "pwa/base/text.h"

namespace reading {

using pwa::a;
using pwa::Context;
using pwa::div;
using pwa::h1;
using pwa::Node;
using pwa::p;

namespace {

std::string page_title(const Book& book) {
  return book.title + " - Reading list";
}

}  // namespace

// Runs for every address this page is shown at: on the server, where the list is answered in
// place so that the page is written with its book, at hydration, and after each link followed.
void BookPage::on_route(Context& context) {
  id_ = context.route_param("id");
  books_.load(context, list_books, {}, [this](Context& loaded) {
    if (const auto* found = book()) {
      loaded.set_document_title(page_title(*found));
    } else if (books_.ready()) {
      loaded.not_found();
    }
  });
}

pwa::PageHead BookPage::head() const {
  const auto* found = book();
  return {found ? page_title(*found) : "", ""};
}

const Book* BookPage::book() const {
  if (!books_.value()) return nullptr;
  for (const auto& book : books_.value()->books) {
    if (pwa::decimal(book.id) == id_) return &book;
  }
  return nullptr;
}

Node BookPage::render() {
  const auto* found = book();
  Node shown;
  if (found) {
    shown = div().cls("book").body(h1().cls("title").text(found->title),
                                   p().cls("author").text("by " + found->author));
  } else if (books_.failed()) {
    shown = p().cls("error").text("Could not load the book: " + books_.error().message);
  } else if (books_.ready()) {
    shown = h1().cls("missing").text("No book has the id " + id_);
  } else {
    shown = p().cls("loading").text("Loading the book...");
  }
  return div().cls("reading").body(shown, a().cls("back").attr("href", "/").text("All books"));
}

Node NotFoundPage::render() {
  return div().cls("reading").body(h1().cls("missing").text("Nothing is here"),
                                   a().cls("back").attr("href", "/").text("All books"));
}

}  // namespace reading
