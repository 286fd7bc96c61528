/*
 * Keeps the books in a vector behind a mutex and ties the two endpoints to it. A new book is
 * checked before the lock is taken, so a refused one changes nothing.
 */
#include "examples/reading/server/catalog.h"

namespace reading {

Catalog::Catalog()
    : books_{{1, "The Left Hand of Darkness", "Ursula K. Le Guin"},
             {2, "Middlemarch", "George Eliot"},
             {3, "Invisible Cities", "Italo Calvino"},
             {4, "Beloved", "Toni Morrison"}} {}

BookList Catalog::list() const {
  // Held while the books are copied, so a list is never read halfway through add().
  std::lock_guard lock(mutex_);
  return {books_};
}

pwa::EndpointResult<Book> Catalog::add(const NewBook& book) {
  if (auto problem = title_problem(book.title); !problem.empty()) {
    return pwa::EndpointError{400, problem};
  }
  if (auto problem = author_problem(book.author); !problem.empty()) {
    return pwa::EndpointError{400, problem};
  }
  std::lock_guard lock(mutex_);
  // One more than the last id: 5 after the first four books.
  Book added{books_.empty() ? 1 : books_.back().id + 1, book.title, book.author};
  books_.push_back(added);
  return added;
}

void add_catalog_endpoints(pwa::server::Endpoints& endpoints, Catalog& catalog) {
  endpoints.add(list_books, [&catalog](const pwa::NoRequest&) { return catalog.list(); });
  endpoints.add(add_book, [&catalog](const NewBook& book) { return catalog.add(book); });
}

}  // namespace reading
