/*
 * Declares the blog page as a final component with its own render().
 */
#pragma once

#include "pwa/component.h"

class BlogPage final : public pwa::ComponentOf<BlogPage> {
 public:
  pwa::Node render() override;
};

BlogPage NewBlogPage();
