#include "src/blog_page.h"

#include "src/page.h"

BlogPage NewBlogPage() {
  return {};
}

pwa::Node BlogPage::render() {
  return newPage().Title("Blog");
}
