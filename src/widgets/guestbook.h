#pragma once

// The guestbook: a form for a new comment and the list of comments. The list shows at once from
// local storage and is downloaded again only when the site API's digest of it has changed.

#include <array>
#include <string>
#include <vector>

#include "entity/comment.h"
#include "pwa/action.h"
#include "pwa/base/callback.h"
#include "pwa/component.h"
#include "pwa/context.h"
#include "pwa/event.h"

namespace orbelune {

// Sends a valid comment (name, e-mail, website, message) and calls `done`, with the context it
// was given, once the send has been answered, whatever the answer.
using SubmitComment =
    pwa::Callback<void(pwa::Context& context, const std::string& name, const std::string& email,
                       const std::string& website, const std::string& message,
                       pwa::Callback<void(pwa::Context&)> done)>;

class guestbook final : public pwa::ComponentOf<guestbook> {
 public:
  std::vector<entity::Comment> comments;
  std::string name;
  std::string email;
  std::string website;
  std::string message;
  std::array<unsigned char, 32> lastHash{};
  bool gbModalOpen = false;
  // A comment is on its way and unanswered: further submits do nothing meanwhile.
  bool sending = false;
  SubmitComment OnSubmit;

  static auto configuration() { return pwa::fields(&guestbook::OnSubmit); }

  void on_mount(pwa::Context& context) override;
  void onHandleLoadComments(pwa::Context& context, const pwa::Action& action);
  void SmartLoadComments(pwa::Context& context);
  void LoadComments(pwa::Context& context);
  void onSubmit(pwa::Context& context, pwa::Event& event);
  void clear();
  pwa::Node render() override;

 private:
  // Tasks never touch the guestbook: they only dispatch these steps, which the framework drops
  // once the guestbook is gone.
  // Replaces `comments` with the decoded list, on the UI thread.
  static pwa::Step decodeStep(guestbook* self, std::string bytes);
  // The full load, run inside an asynchronous task.
  static void loadCommentsTask(guestbook* self, pwa::TaskContext& task);
  // "Send!", showing while a send is unanswered that it is busy.
  pwa::Element send_button() const;
};

guestbook newGuestbook(SubmitComment on_submit);

}  // namespace orbelune
