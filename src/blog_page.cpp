/*
 * Shows the post list in the left bar and, once a post is chosen, that post in the main column.
 * Mounting registers the handler; the handler stores the path and sets display, and render reads
 * both.
 */
#include "src/blog_page.h"

#include "src/block.h"
#include "src/bloglinks.h"
#include "src/page.h"

using namespace pwa;

BlogPage NewBlogPage() {
  return {};
}

void BlogPage::on_mount(Context& context) {
  context.handle_action("update-blogpost",
                        [this](Context& c, const Action& a) { onUpdateBlogPost(c, a); });
  // No post is chosen yet at mount, so render leaves the block out.
  display = false;
}

void BlogPage::onUpdateBlogPost(Context& context, const Action& action) {
  context.print("Called the update-blogpost ActionHandler\n");
  currentPostPath = action.tag("blogpost");
  display = true;
}

Node BlogPage::render() {
  return newPage().Title("Blog").LeftBar(blogLinks{}).Main(when(display, [this] {
    return newHTMLBlock().Class("right").Class("contentblock").Src(currentPostPath);
  }));
}
