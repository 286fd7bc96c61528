#pragma once

// The server's books, kept in memory while it runs, and the endpoints that answer with them.

#include <mutex>
#include <vector>

#include "examples/reading/book.h"
#include "pwa/server/endpoints.h"

namespace reading {

class Catalog {
 public:
  // Starts with a few books.
  Catalog();

  BookList list() const;
  // Adds a book held to the form's rules; the error says which is broken (400).
  pwa::EndpointResult<Book> add(const NewBook& book);

 private:
  mutable std::mutex mutex_;
  std::vector<Book> books_;
};

// Answers list_books and add_book from `catalog`, which outlives the endpoints.
void add_catalog_endpoints(pwa::server::Endpoints& endpoints, Catalog& catalog);

}  // namespace reading
