#pragma once

// The view of one guestbook comment, and the modal that states the form's length limits.

#include <string>

#include "entity/comment.h"
#include "pwa/base/callback.h"
#include "pwa/component.h"

namespace orbelune {

class guestbookComment final : public pwa::ComponentOf<guestbookComment> {
 public:
  entity::Comment Comment;
  std::string time;  // recomputed at every render

  static auto configuration() { return pwa::fields(&guestbookComment::Comment); }

  pwa::Node render() override;
};

guestbookComment newGuestbookComment(const entity::Comment& comment);

class guestbookAlertModal final : public pwa::ComponentOf<guestbookAlertModal> {
 public:
  int PreviousAttempts = 0;
  pwa::Callback<void()> OnClose;

  static auto configuration() {
    return pwa::fields(&guestbookAlertModal::PreviousAttempts, &guestbookAlertModal::OnClose);
  }

  pwa::Node render() override;
};

guestbookAlertModal newGuestbookAlertModal(pwa::Callback<void()> on_close);

}  // namespace orbelune
