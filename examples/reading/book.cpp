#include "examples/reading/book.h"

#include "pwa/base/text.h"
#include "pwa/json/records.h"

namespace reading {

namespace {

std::string field_problem(const std::string& text, const char* what) {
  if (text.find_first_not_of(' ') == std::string::npos) return std::string(what) + " is needed";
  if (text.size() > longest_field) {
    return std::string(what) + " has at most " + pwa::decimal(longest_field) + " characters";
  }
  return "";
}

}  // namespace

std::string title_problem(const std::string& title) {
  return field_problem(title, "A title");
}

std::string author_problem(const std::string& author) {
  return field_problem(author, "An author");
}

pwa::JsonValue to_json_value(const Book& book) {
  return pwa::JsonValue::make_object()
      .set("id", pwa::JsonValue::make_integer(book.id))
      .set("title", pwa::JsonValue::make_string(book.title))
      .set("author", pwa::JsonValue::make_string(book.author));
}

pwa::Result<bool> from_json_value(const pwa::JsonValue& json, Book& book) {
  if (!json.is_object()) return pwa::Error{"a book is an object"};
  const auto* id = json.find("id");
  if (!id || !id->is_number()) return pwa::Error{"a book needs a numeric id"};
  book.id = static_cast<std::int64_t>(id->as_number());
  if (auto read = pwa::read_member(json, "title", "book", book.title); !read) return read;
  return pwa::read_member(json, "author", "book", book.author);
}

pwa::JsonValue to_json_value(const BookList& list) {
  auto books = pwa::JsonValue::make_array();
  for (const auto& book : list.books) books.push(to_json_value(book));
  return pwa::JsonValue::make_object().set("books", std::move(books));
}

pwa::Result<bool> from_json_value(const pwa::JsonValue& json, BookList& list) {
  const auto* books = json.is_object() ? json.find("books") : nullptr;
  if (!books || !books->is_array()) return pwa::Error{"a book list holds an array of books"};
  list.books.clear();
  for (const auto& element : books->elements()) {
    Book book;
    if (auto read = from_json_value(element, book); !read) return read;
    list.books.push_back(std::move(book));
  }
  return true;
}

pwa::JsonValue to_json_value(const NewBook& book) {
  return pwa::JsonValue::make_object()
      .set("title", pwa::JsonValue::make_string(book.title))
      .set("author", pwa::JsonValue::make_string(book.author));
}

pwa::Result<bool> from_json_value(const pwa::JsonValue& json, NewBook& book) {
  if (!json.is_object()) return pwa::Error{"a new book is an object"};
  if (auto read = pwa::read_member(json, "title", "new book", book.title); !read) return read;
  return pwa::read_member(json, "author", "new book", book.author);
}

}  // namespace reading
