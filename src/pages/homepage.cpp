/*
 * Shows the introduction above the guestbook and sends the comments written there. The guestbook
 * is given sendComment, a static function, so sending needs no Homepage object. It copies the
 * form's values into a Comment, posts that and calls done when the exchange has ended.
 */
#include "src/pages/homepage.h"

#include "src/data/site_api.h"
#include "src/widgets/block.h"
#include "src/widgets/guestbook.h"
#include "src/widgets/page_frame.h"

namespace orbelune {

Homepage NewHomepage() {
  return {};
}

pwa::Node Homepage::render() {
  return newPage()
      .Title("Homepage")
      .LeftBar(newHTMLBlock()
                   .Class("left")
                   .Class("leftbarblock")
                   .Src("/web/blocks/snippets/bannerpanel.html"))
      .Main(newHTMLBlock().Class("right").Class("contentblock").Src("/web/blocks/pages/intro.html"),
            newUIBlock()
                .Class("right")
                .Class("contentblock")
                .UI(newGuestbook(&Homepage::sendComment)));
}

void Homepage::sendComment(pwa::Context& context, const std::string& name, const std::string& email,
                           const std::string& website, const std::string& message,
                           pwa::Callback<void(pwa::Context&)> done) {
  entity::Comment comment;
  comment.Name = name;
  comment.Email = email;
  comment.Website = website;
  comment.Message = message;
  // The callback may run after this function has returned, so it owns done by move; context is
  // held by reference and must still exist then.
  postComment(context, comment, [&context, done = std::move(done)](pwa::Result<int> status) {
    if (!status) {
      context.print("err: " + status.error() + "\n");
    } else if (*status == 200) {
      // Another status, say 500, matches neither branch: nothing is printed and the page is not
      // rendered again.
      context.update_enclosing();
    }
    // Runs after all three outcomes, and tells the caller that the exchange ended, not how.
    done(context);
  });
}

}  // namespace orbelune
