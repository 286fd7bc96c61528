#pragma once

// A book and the endpoints that carry books, as both builds see them: the server answers these
// endpoints, the pages call them.

#include <cstdint>
#include <string>
#include <vector>

#include "pwa/endpoint.h"

namespace reading {

struct Book {
  std::int64_t id = 0;
  std::string title;
  std::string author;
  bool operator==(const Book&) const = default;
};

struct BookList {
  std::vector<Book> books;
};

// What the form sends to add a book.
struct NewBook {
  std::string title;
  std::string author;
};

pwa::JsonValue to_json_value(const Book& book);
pwa::Result<bool> from_json_value(const pwa::JsonValue& json, Book& book);
pwa::JsonValue to_json_value(const BookList& list);
pwa::Result<bool> from_json_value(const pwa::JsonValue& json, BookList& list);
pwa::JsonValue to_json_value(const NewBook& book);
pwa::Result<bool> from_json_value(const pwa::JsonValue& json, NewBook& book);

inline constexpr pwa::Endpoint<pwa::NoRequest, BookList> list_books{"/api/books", pwa::Method::get};
inline constexpr pwa::Endpoint<NewBook, Book> add_book{"/api/books/add", pwa::Method::post};

// What is wrong with a title or an author, as the form says it; "" when nothing is. The server
// holds a new book to the same rules.
inline constexpr std::size_t longest_field = 80;
std::string title_problem(const std::string& title);
std::string author_problem(const std::string& author);

}  // namespace reading
