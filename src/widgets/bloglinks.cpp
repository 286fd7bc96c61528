/*
 * Fetches the blog's post list and turns it into clickable titles. LoadPosts starts a background
 * task; its answer, or the stored copy when the request fails, goes through showListStep, which
 * decodes the bytes and replaces `blogposts`. Render reads that vector and posts an action
 * carrying the clicked post's path.
 */
#include "src/widgets/bloglinks.h"

#include "entity/api_contract.h"
#include "pwa/event.h"
#include "pwa/storage.h"
#include "src/actions.h"
#include "src/data/site_api.h"
#include "src/widgets/block.h"

namespace orbelune {

using api_contract::blogpost_path;
using entity::BlogPost;
using entity::decode_blogposts;
using pwa::Action;
using pwa::Context;
using pwa::Event;
using pwa::Node;
using pwa::p;
using pwa::range;
using pwa::read_local_bytes;
using pwa::Result;
using pwa::Step;
using pwa::TaskContext;
using pwa::write_local_bytes;

namespace {

// The list as last received, so that the blog still lists its posts while the API is out of
// reach. The answer is kept as it came, and only once it has decoded.
constexpr const char* storedListKey = "blogposts";

// Both sources share this step. `store` is true for a fresh answer and false for bytes just read
// from storage, which need no writing back. The step owns `body`, since the caller's string may be
// gone when it runs.
Step showListStep(blogLinks* self, std::string body, bool store) {
  return [self, body = std::move(body), store](Context& context) {
    auto decoded = decode_blogposts(body);
    // Returning here leaves both the list on screen and the stored copy as they were.
    if (!decoded) return context.log_error(decoded.error());
    self->blogposts = std::move(*decoded);
    if (!store) return;
    if (auto written = write_local_bytes(context, storedListKey, body); !written) {
      context.log_error(written.error());
    }
  };
}

void showStoredList(blogLinks* self, TaskContext& task) {
  std::optional<std::string> stored;
  if (auto read = read_local_bytes(task, storedListKey, stored); !read) {
    return task.log_error(read.error());
  }
  // No value after a good read means there is no earlier list; the current one then stays.
  if (stored) task.dispatch(showListStep(self, std::move(*stored), false));
}

}  // namespace

void blogLinks::LoadPosts(Context& context) {
  context.async([self = this](TaskContext& task) {
    getFromApi(task, blogpost_path, [self, &task](Result<std::string> body) {
      if (!body) {
        task.log_error(body.error());
        return showStoredList(self, task);
      }
      // Only this step, on the UI thread and while the list is shown, touches the list.
      task.dispatch(showListStep(self, std::move(*body), true));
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
          range(
              blogposts, [](const BlogPost& post) { return post.ID; },
              [this](std::size_t index, const BlogPost& post) {
                return p()
                    .cls("blogpost-titles")
                    .style("cursor", "pointer")
                    .text(post.Title)
                    .on_click([this, index](Context& context, Event&) {
                      // The index dates from the render. If a reload has since cut the list from
                      // five posts to three, a click on index 4 stops here instead of reading past
                      // the end.
                      if (index >= blogposts.size()) return;
                      context.post_action(Action(actions::update_blogpost, {},
                                                 {{actions::blogpost_tag, blogposts[index].Path}}));
                    });
              }));
}

}  // namespace orbelune
