#pragma once

// Routing from request paths to page component types: exact paths, and patterns whose
// segments may capture a parameter (":id", one segment) or the rest of the path ("*rest").

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/component.h"
#include "pwa/route_params.h"

namespace pwa {

// How a path found its page.
enum class RouteKind {
  none,       // no page: nothing matched, and there is neither fallback nor not-found page
  route,      // a route's path or pattern
  fallback,   // the page for every path without a route
  not_found,  // the page answered with 404 for every path without a route
};

// A fresh page for a path, with what its route's pattern captured.
struct RoutedPage {
  std::unique_ptr<Component> page;
  RouteParams params;
  RouteKind kind = RouteKind::none;
};

class Router {
 public:
  // Binds `path` to the page type `Page`: every render gets a fresh page of that type with all
  // fields empty, so no page is built to name it. A segment ":name" matches any one segment that
  // is not empty, and a last segment "*name" the rest of the path, empty or not; each is then
  // read with Context::route_param(name). A path bound exactly wins over every pattern; patterns
  // are tried in the order they were bound.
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

  // The page shown, with status 404 on the server, at every path that no route has (when there
  // is no fallback). Without one, such a path gets the server's plain 404 answer.
  template <class Page>
  requires std::derived_from<Page, Component> && std::default_initializable<Page>
  void not_found(const Page& /*page*/) { not_found_ = &make_page<Page>; }

  // A fresh page for `path` with the parameters its route captured.
  RoutedPage route_for(std::string_view path) const;
  // A fresh page for `path`, or nullptr when route_for gives none.
  std::unique_ptr<Component> page_for(std::string_view path) const;
  // Whether page_for(path) would give a page, without building it.
  bool has_page(std::string_view path) const;

  // The paths bound exactly, in the order they were bound: what a static copy can hold.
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
    bool pattern;  // holds a ":name" or "*name" segment
  };

  void add(const char* path, MakePage make);
  MakePage make_for(std::string_view path, RouteParams* params, RouteKind* kind) const;

  std::vector<Route> routes_;
  MakePage fallback_ = nullptr;
  MakePage not_found_ = nullptr;
};

}  // namespace pwa
