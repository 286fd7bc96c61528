#pragma once

// The view of one guestbook comment, and the modal that states the form's length limits.

#include <functional>
#include <string>

#include "entity/comment.h"
#include "pwa/component.h"

class guestbookComment final : public pwa::ComponentOf<guestbookComment> {
 public:
  ::Comment Comment;
  std::string time;  // recomputed at every render

  static auto configuration() { return pwa::fields(&guestbookComment::Comment); }

  pwa::Node render() override;
};

guestbookComment newGuestbookComment(const ::Comment& comment);

class guestbookAlertModal final : public pwa::ComponentOf<guestbookAlertModal> {
 public:
  int PreviousAttempts = 0;
  std::function<void()> OnClose;

  static auto configuration() {
    return pwa::fields(&guestbookAlertModal::PreviousAttempts, &guestbookAlertModal::OnClose);
  }

  pwa::Node render() override;
};

guestbookAlertModal newGuestbookAlertModal(std::function<void()> on_close);
