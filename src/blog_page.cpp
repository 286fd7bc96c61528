#include "src/blog_page.h"

BlogPage NewBlogPage() { return {}; }

pwa::Node BlogPage::render() { return {}; }
