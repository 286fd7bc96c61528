#pragma once

// The page of one book, at /book/:id, and the page of every address that names nothing.

#include <string>

#include "examples/reading/book.h"
#include "pwa/component.h"
#include "pwa/resource.h"

namespace reading {

class BookPage final : public pwa::ComponentOf<BookPage> {
 public:
  void on_route(pwa::Context& context) override;
  pwa::PageHead head() const override;
  pwa::Node render() override;

 private:
  const Book* book() const;

  std::string id_;
  pwa::Resource<BookList> books_;
};

class NotFoundPage final : public pwa::ComponentOf<NotFoundPage> {
 public:
  pwa::PageHead head() const override { return {"Not found - Reading list", ""}; }
  pwa::Node render() override;
};

}  // namespace reading
