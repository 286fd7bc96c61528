/*
 * Runs the comment list and the form that adds to it. Mounting posts the load action, whose
 * handler shows the stored list first and then asks for the served digest; a differing digest
 * leads to a full download, which refreshes the stored entries "comments" and "lasthash".
 * Submitting checks the fields, hands them to OnSubmit and posts the same load action once
 * answered. Tasks reach the list through dispatched steps, while `sending` and `gbModalOpen` carry
 * the form's state into render.
 */
#include "src/widgets/guestbook.h"

#include <optional>

#include "entity/api_contract.h"
#include "pwa/base/hex.h"
#include "pwa/storage.h"
#include "src/actions.h"
#include "src/data/site_api.h"
#include "src/widgets/guestbook_comment.h"

namespace orbelune {

using api_contract::comment_digest_path;
using api_contract::comment_path;
using api_contract::max_message_bytes;
using api_contract::max_name_bytes;
using entity::Comment;
using entity::decode_comments;
using pwa::Action;
using pwa::Context;
using pwa::div;
using pwa::Element;
using pwa::Event;
using pwa::EventHandler;
using pwa::form;
using pwa::hex_lower;
using pwa::input;
using pwa::label;
using pwa::Node;
using pwa::range;
using pwa::read_local_bytes;
using pwa::Result;
using pwa::Step;
using pwa::TaskContext;
using pwa::textarea;
using pwa::when;
using pwa::write_local_bytes;

namespace {

// The form of every stored and served digest: 64 lowercase hexadecimal digits and a line feed.
std::string digest_line(const std::string& digest) {
  // A 32-byte digest gives 65 characters here. The line feed matters because SmartLoadComments
  // compares this text with the served one as a whole; without it the two would differ at each
  // load and the list would be downloaded again.
  return hex_lower(digest) + "\n";
}

Element labelled_input(const char* id, const char* label_text, bool required,
                       EventHandler on_change) {
  return div()
      .cls("input-group")
      .cls(std::string("input-group-") + id)
      .body(label().attr("for", id).text(label_text), input()
                                                          .attr("type", "text")
                                                          .attr("name", id)
                                                          .id(id)
                                                          .cls("input")
                                                          .flag("required", required)
                                                          .on_change(std::move(on_change)));
}

}  // namespace

guestbook newGuestbook(SubmitComment on_submit) {
  guestbook book;
  book.OnSubmit = std::move(on_submit);
  return book;
}

void guestbook::on_mount(Context& context) {
  // Registered before the post below, so that the first load already finds its handler.
  context.handle_action(actions::guestbook_load_comments,
                        [this](Context& c, const Action& a) { onHandleLoadComments(c, a); });
  context.post_action(Action(actions::guestbook_load_comments));
}

void guestbook::onHandleLoadComments(Context& context, const Action&) {
  SmartLoadComments(context);
  context.update();
}

// Used for cached and downloaded bytes alike. Bytes that fail to decode are logged and leave the
// current comments in place.
Step guestbook::decodeStep(guestbook* self, std::string bytes) {
  return [self, bytes = std::move(bytes)](Context& context) {
    auto decoded = decode_comments(bytes);
    if (!decoded) return context.log_error(decoded.error());
    self->comments = std::move(*decoded);
  };
}

void guestbook::SmartLoadComments(Context& context) {
  std::optional<std::string> cached = std::string();
  if (auto read = read_local_bytes(context, "comments", cached); !read) {
    return context.log_error(read.error());
  }
  context.dispatch(decodeStep(this, cached.value_or("")));
  context.update();

  std::optional<std::string> last_hash;
  if (auto read = read_local_bytes(context, "lasthash", last_hash); !read) {
    return context.log_error(read.error());
  }
  // Without a stored digest there is nothing to compare, so the list is fetched in full; that load
  // also writes the digest for next time.
  if (!last_hash) {
    context.print("Program thinks lasthash is empty\n");
    return LoadComments(context);
  }
  context.async([self = this, last_hash = *last_hash](TaskContext& task) {
    getFromApi(task, comment_digest_path, [self, &task, last_hash](Result<std::string> digest) {
      if (!digest) return task.log_error(digest.error());
      // A new comment changes the served digest, so the reload after a send takes this branch.
      // Equal digests end with the stored list decoded once more.
      if (*digest != last_hash) {
        task.print("Hash calculation is different\n");
        return loadCommentsTask(self, task);
      }
      std::optional<std::string> stored = std::string();
      if (auto read = read_local_bytes(task, "comments", stored); !read) {
        return task.log_error(read.error());
      }
      task.dispatch(decodeStep(self, stored.value_or("")));
    });
  });
}

void guestbook::LoadComments(Context& context) {
  context.async([self = this](TaskContext& task) { loadCommentsTask(self, task); });
}

// `task` is held by reference in both callbacks, so it has to outlive the request and the hashing.
void guestbook::loadCommentsTask(guestbook* self, TaskContext& task) {
  getFromApi(task, comment_path, [self, &task](Result<std::string> body) {
    if (!body) return task.log_error(body.error());
    // Shown first: a failed write to storage then costs only the cached copy, not the view.
    task.dispatch(decodeStep(self, *body));
    if (auto written = write_local_bytes(task, "comments", *body); !written) {
      task.log_error(written.error());
    }
    // Hashes the very bytes received, as a re-encoded list could give another digest. If hashing
    // fails, the old "lasthash" stays, and a later load that finds it absent or different
    // downloads again.
    task.sha256(*body, [&task](Result<std::string> digest) {
      if (!digest) return task.log_error(digest.error());
      if (auto written = write_local_bytes(task, "lasthash", digest_line(*digest)); !written) {
        task.log_error(written.error());
      }
    });
  });
}

void guestbook::onSubmit(Context& context, Event& event) {
  // Keeps the browser from submitting the form itself, which would leave the page.
  event.prevent_default();
  // A second press while the first send is unanswered would store the comment twice.
  if (sending) return;
  if (name.empty() || message.empty()) {
    return context.print("Error: one or more field(s) are empty. For now unhandled\n");
  }
  // size() counts bytes, not characters: "é" in UTF-8 takes two or more. A field of exactly the
  // limit passes. The typed text is kept, so it can be shortened once the modal is closed.
  if (name.size() > max_name_bytes || message.size() > max_message_bytes) {
    context.print("Error: Your message is too long fucker\n");
    gbModalOpen = true;
    return;
  }
  // Set only after the checks, so a rejected form can be submitted again at once.
  sending = true;
  // Cleared and reloaded once the send has been answered, and only while still on the page.
  auto after_send = [self = this](Context& answered) {
    answered.dispatch([self](Context& c) {
      self->sending = false;
      self->clear();
      c.post_action(Action(actions::guestbook_load_comments));
    });
  };
  // With no callback set nothing is sent, yet the same path must run to lower `sending`, or the
  // form would stay locked.
  if (!OnSubmit) return after_send(context);
  OnSubmit(context, name, email, website, message, after_send);
}

void guestbook::clear() {
  name.clear();
  message.clear();
  website.clear();
  email.clear();
}

Element guestbook::send_button() const {
  auto button = input().attr("type", "submit").attr("value", "Send!").flag("disabled", sending);
  if (sending) button.attr("aria-busy", "true");
  return button;
}

Node guestbook::render() {
  // Captures the member passed in, not a copy, so these handlers are valid only as long as this
  // guestbook. A change event writes straight to the field that onSubmit later reads.
  auto store = [](std::string& field) {
    return [&field](Context&, Event& event) { field = event.value(); };
  };
  return div().body(
      form()
          .cls("guestbook-form")
          .on_submit([this](Context& c, Event& e) { onSubmit(c, e); })
          .body(div()
                    .cls("input-groups")
                    .body(div().cls("fr").body(
                              labelled_input("name", "Name:", true, store(name)),
                              labelled_input("email", "Email: (optional)", false, store(email))),
                          labelled_input("website", "Website: (optional)", false, store(website)),
                          div()
                              .cls("input-group")
                              .cls("input-group-message")
                              .body(label().attr("for", "message").text("Message:"),
                                    textarea()
                                        .attr("name", "message")
                                        .id("message")
                                        .cls("input")
                                        .attr("rows", "5")
                                        .attr("cols", "30")
                                        .flag("required")
                                        .on_change(store(message))),
                          div().cls("submit-field").body(send_button()))),
      // The modal's handler renders the modal; the state it closes is the book's.
      when(gbModalOpen,
           [this] {
             return newGuestbookAlertModal([this] {
               gbModalOpen = false;
               invalidate();
             });
           }),
      // Keyed by id, so that a new comment on top is one node more.
      div().body(range(
          comments, [](const Comment& c) { return c.ID; },
          [](std::size_t, const Comment& c) { return newGuestbookComment(c); })));
}

}  // namespace orbelune
