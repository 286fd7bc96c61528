/*
 * Loads the blog's posts from the API and draws them as a list of clickable titles. LoadPosts
 * fetches in a task and hands the body to the UI thread, where it is decoded into blogposts;
 * render makes one paragraph per post, and a click posts that post's path for the page to show.
 */
#include "src/bloglinks.h"

#include "pwa/event.h"
#include "src/api.h"
#include "src/block.h"

using namespace pwa;

void blogLinks::LoadPosts(Context& context) {
  context.async([self = this](TaskContext& task) {
    getFromApi(task, "/blogpost", [self, &task](Result<std::string> body) {
      if (!body) return task.log_error(body.error());
      // Only this step, on the UI thread and while the list is shown, touches the list.
      task.dispatch([self, body = std::move(*body)](Context& ui) {
        auto decoded = decode_blogposts(body);
        // A body that cannot be decoded is logged and leaves the earlier list standing.
        if (!decoded) return ui.log_error(decoded.error());
        self->blogposts = std::move(*decoded);
      });
    });
  });
}

Node blogLinks::render() {
  return newUIBlock()
      .Class("left")
      .Class("leftbarblock")
      .Class("blogpost-bar")
      .UI(p().cls("p-h3")
              .style("margin-left", "10px")
              .style("margin-top", "10px")
              .style("text-decoration", "underline")
              .text("Posts"),
          range(blogposts, [this](std::size_t index, const BlogPost& post) {
            return p()
                .cls("blogpost-titles")
                .style("cursor", "pointer")
                .text(post.Title)
                .on_click([this, index](Context& context, Event&) {
                  // The handler keeps an index, not the post, so it is checked against the list as
                  // it stands at the click: index 4 in a list since reloaded with 3 posts does
                  // nothing.
                  if (index >= blogposts.size()) return;
                  context.post_action(
                      Action("update-blogpost", {}, {{"blogpost", blogposts[index].Path}}));
                });
          }));
}
