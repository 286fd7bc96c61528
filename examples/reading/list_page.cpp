#include "examples/reading/list_page.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "pwa/base/text.h"
#include "pwa/context.h"
#include "pwa/event.h"
#include "pwa/storage.h"

namespace reading {

using pwa::Context;
using pwa::Event;
using pwa::Node;
using namespace pwa;  // the element builders

namespace {

constexpr const char* read_key = "reading-read";

bool contains_folded(const std::string& text, const std::string& part) {
  auto fold = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return fold(text).find(fold(part)) != std::string::npos;
}

}  // namespace

void ListPage::on_route(Context& context) {
  books_.load(context, list_books, {});
}

// Local storage is the browser's: the server's page shows every book unread.
void ListPage::on_mount(Context& context) {
  auto kept = read_local(context, read_key);
  if (!kept || !*kept || !(*kept)->is_array()) return;
  for (const auto& id : (*kept)->elements()) {
    if (id.is_number()) read_.insert(static_cast<std::int64_t>(id.as_number()));
  }
}

void ListPage::add(Context& context) {
  title_touched_ = author_touched_ = true;
  if (!title_problem(title_).empty() || !author_problem(author_).empty()) return;
  added_.load(context, add_book, NewBook{title_, author_}, [this](Context& answered) {
    if (!added_.ready()) return;
    title_.clear();
    author_.clear();
    title_touched_ = author_touched_ = false;
    books_.load(answered, list_books, {});
  });
}

Node ListPage::render() {
  return div().cls("reading").body(
      h1().text("Reading list"), form_of_new_book(),
      div().cls("tools").body(
          input()
              .cls("filter")
              .attr("placeholder", "Filter by title or author")
              .value(filter_)
              .on_input([this](Context&, Event& event) { filter_ = event.value(); }),
          select()
              .cls("order")
              .on_change([this](Context&, Event& event) { order_ = event.value(); })
              .body(option().attr("value", "title").selected(order_ == "title").text("By title"),
                    option().attr("value", "author").selected(order_ == "author").text("By author"),
                    option()
                        .attr("value", "newest")
                        .selected(order_ == "newest")
                        .text("Newest first"))),
      shown_books());
}

Node ListPage::form_of_new_book() {
  auto title_problem_now = title_problem(title_);
  auto author_problem_now = author_problem(author_);
  bool valid = title_problem_now.empty() && author_problem_now.empty();
  return form()
      .cls("new-book")
      .on_submit([this](Context& context, Event& event) {
        event.prevent_default();
        add(context);
      })
      .body(input()
                .cls("title")
                .attr("placeholder", "Title")
                .value(title_)
                .on_input([this](Context&, Event& event) {
                  title_ = event.value();
                  title_touched_ = true;
                }),
            when(title_touched_ && !title_problem_now.empty(),
                 [&] { return p().cls("problem title-problem").text(title_problem_now); }),
            input()
                .cls("author")
                .attr("placeholder", "Author")
                .value(author_)
                .on_input([this](Context&, Event& event) {
                  author_ = event.value();
                  author_touched_ = true;
                }),
            when(author_touched_ && !author_problem_now.empty(),
                 [&] { return p().cls("problem author-problem").text(author_problem_now); }),
            button()
                .attr("type", "submit")
                .flag("disabled", added_.loading())
                .text(valid ? "Add" : "Add (fill in both)"),
            when(added_.failed(), [&] {
              return p().cls("problem add-problem").text("Not added: " + added_.error().message);
            }));
}

Node ListPage::shown_books() {
  if (books_.failed() && !books_.value()) {
    return div().cls("error").body(
        p().text("Could not load the books: " + books_.error().message),
        button()
            .cls("retry")
            .attr("type", "button")
            .text("Try again")
            .on_click([this](Context& context, Event&) { books_.load(context, list_books, {}); }));
  }
  if (!books_.value()) return p().cls("loading").text("Loading the books...");

  const auto& shown =
      shown_.get([this] { return filtered_and_sorted(); }, filter_, order_, books_.version());
  auto read_count = std::count_if(books_.value()->books.begin(), books_.value()->books.end(),
                                  [this](const Book& book) { return read_.count(book.id) > 0; });
  return div().body(ul().cls("books").body(range(
                        shown, [](const Book& book) { return book.id; },
                        [this](std::size_t, const Book& book) { return row(book); })),
                    p().cls("count").text(decimal(read_count) + " of " +
                                          decimal(books_.value()->books.size()) + " read"));
}

std::vector<Book> ListPage::filtered_and_sorted() const {
  std::vector<Book> shown;
  for (const auto& book : books_.value()->books) {
    if (contains_folded(book.title, filter_) || contains_folded(book.author, filter_)) {
      shown.push_back(book);
    }
  }
  std::stable_sort(shown.begin(), shown.end(), [this](const Book& x, const Book& y) {
    if (order_ == "author") return x.author < y.author;
    if (order_ == "newest") return x.id > y.id;
    return x.title < y.title;
  });
  return shown;
}

Node ListPage::row(const Book& book) {
  bool read = read_.count(book.id) > 0;
  auto id = book.id;
  return li().cls("book").body(
      input()
          .attr("type", "checkbox")
          .cls("read")
          .checked(read)
          .on_change([this, id](Context& context, Event& event) {
            if (event.checked()) {
              read_.insert(id);
            } else {
              read_.erase(id);
            }
            auto kept = JsonValue::make_array();
            for (auto read_id : read_) kept.push(JsonValue::make_integer(read_id));
            if (auto saved = write_local(context, read_key, kept); !saved) {
              context.log_error("the read books are not kept: " + saved.error());
            }
          }),
      a().cls("title").attr("href", "/book/" + decimal(book.id)).text(book.title),
      span().cls("author").text(book.author));
}

}  // namespace reading
