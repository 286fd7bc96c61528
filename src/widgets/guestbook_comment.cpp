/*
 * Builds two small views: one comment with name, date and message, and an alert whose closing is
 * left to its owner through OnClose.
 */
#include "src/widgets/guestbook_comment.h"

#include "pwa/event.h"

namespace orbelune {

using pwa::Context;
using pwa::div;
using pwa::Event;
using pwa::format_rfc1123;
using pwa::Node;
using pwa::p;
using pwa::span;

guestbookComment newGuestbookComment(const entity::Comment& comment) {
  guestbookComment view;
  // A copy, so the view does not depend on the list element it was made from.
  view.Comment = comment;
  return view;
}

Node guestbookComment::render() {
  time = format_rfc1123(Comment.PostDate);
  return div().cls("comment").body(
      div()
          .cls("comment-header")
          .body(p().cls("name").text(Comment.Name), p().cls("date").text(time)),
      div().cls("comment-message").body(p().text(Comment.Message)));
}

guestbookAlertModal newGuestbookAlertModal(pwa::Callback<void()> on_close) {
  guestbookAlertModal modal;
  modal.OnClose = std::move(on_close);
  return modal;
}

Node guestbookAlertModal::render() {
  // Backdrop and "X" share this handler. The modal does not hide itself: the owner must change its
  // own state in OnClose, and with no callback a click does nothing.
  auto close = [this](Context&, Event&) {
    if (OnClose) OnClose();
  };
  return div()
      .cls("gb-modal")
      .id("gbModal")
      .on_click(close)
      .body(div()
                .cls("gb-modal-content")
                .body(span().cls("close").text("X").on_click(close),
                      p().text(
                          "Your name must be <= 40 and your message must be <= 360 characters")));
}

}  // namespace orbelune
