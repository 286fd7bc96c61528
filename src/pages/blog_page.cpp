#include "src/pages/blog_page.h"

#include "src/actions.h"
#include "src/data/fragments.h"
#include "src/widgets/blog_reader.h"
#include "src/widgets/bloglinks.h"
#include "src/widgets/page_frame.h"

namespace orbelune {

using pwa::Action;
using pwa::Context;
using pwa::Node;
using pwa::when;

BlogPage NewBlogPage() {
  return {};
}

void BlogPage::on_mount(Context& context) {
  context.handle_action(actions::update_blogpost,
                        [this](Context& c, const Action& a) { onUpdateBlogPost(c, a); });
  display = false;
}

void BlogPage::onUpdateBlogPost(Context& context, const Action& action) {
  context.print("Called the update-blogpost ActionHandler\n");
  currentPostPath = action.tag(actions::blogpost_tag);
  display = true;
  // The reader learns from this copy of the post's state whether it loaded (to keep it) or
  // failed (to show the copy kept before).
  currentPost = {};
  context.observe_state(htmlState(currentPostPath), &currentPost,
                        [this, path = currentPostPath] { return currentPostPath == path; });
}

Node BlogPage::render() {
  return newPage().Title("Blog").LeftBar(blogLinks{}).Main(when(display, [this] {
    return newBlogReader().Src(currentPostPath).Post(currentPost);
  }));
}

}  // namespace orbelune
