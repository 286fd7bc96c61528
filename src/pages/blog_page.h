#pragma once

#include <string>

#include "pwa/action.h"
#include "pwa/component.h"
#include "pwa/context.h"
#include "src/data/fragments.h"

namespace orbelune {

// "/blog": the list of posts in the left column and, once one is chosen, that post.
class BlogPage final : public pwa::ComponentOf<BlogPage> {
 public:
  bool display = false;
  std::string currentPostPath;
  htmlContent currentPost;  // the chosen post's fragment, as the state store holds it

  void on_mount(pwa::Context& context) override;
  void onUpdateBlogPost(pwa::Context& context, const pwa::Action& action);
  pwa::Node render() override;
};

BlogPage NewBlogPage();

}  // namespace orbelune
