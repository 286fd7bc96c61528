#pragma once

// Exact-path routing from request paths to page component types.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/component.h"

namespace pwa {

class Router {
 public:
  // Binds `path` to the page type `Page`: every render gets a fresh page of that type with all
  // fields empty, so no page is built to name it.
  template <class Page>
  requires std::derived_from<Page, Component> && std::default_initializable<Page>
  // Paths are literals: taken as `const char*`, each call passes one address rather than building
  // a string at the call site.
  void route(const char* path) { add(path, &make_page<Page>); }

  // The same, with the type named by an instance, which is otherwise unused.
  template <class Page>
  requires std::derived_from<Page, Component> && std::default_initializable<Page>
  void route(const char* path, const Page& /*page*/) { route<Page>(path); }

  // Binds every path that no route has to the type of `page`: for an application of one page
  // that is served from wherever its files are put.
  template <class Page>
  requires std::derived_from<Page, Component> && std::default_initializable<Page>
  void fallback(const Page& /*page*/) { fallback_ = &make_page<Page>; }

  // A fresh page for `path`, or the fallback's (nullptr without one) when no route has exactly
  // that path.
  std::unique_ptr<Component> page_for(std::string_view path) const;
  // Whether page_for(path) would give a page, without building it.
  bool has_page(std::string_view path) const { return make_for(path) != nullptr; }

  // The routed paths, in the order they were bound.
  std::vector<std::string> paths() const;

 private:
  // A page is made from its type alone, so a plain function is enough and no type-erased
  // callable is instantiated per page.
  using MakePage = std::unique_ptr<Component> (*)();

  template <class Page>
  static std::unique_ptr<Component> make_page() {
    return std::make_unique<Page>();
  }

  struct Route {
    std::string path;
    MakePage make;
  };

  void add(const char* path, MakePage make);
  MakePage make_for(std::string_view path) const;

  std::vector<Route> routes_;
  MakePage fallback_ = nullptr;
};

}  // namespace pwa
