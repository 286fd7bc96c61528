#pragma once

// The blog's list of posts, from the site API, in the order received. A click on a title asks
// the blog page to show that post ("update-blogpost"). When the API cannot be reached, the list
// last received is shown from local storage.

#include <vector>

#include "entity/blogpost.h"
#include "pwa/component.h"
#include "pwa/context.h"

namespace orbelune {

class blogLinks final : public pwa::ComponentOf<blogLinks> {
 public:
  std::vector<entity::BlogPost> blogposts;

  void on_mount(pwa::Context& context) override { LoadPosts(context); }
  void LoadPosts(pwa::Context& context);
  pwa::Node render() override;
};

}  // namespace orbelune
