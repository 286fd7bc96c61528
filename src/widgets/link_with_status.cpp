/*
 * Renders a link with an online indicator and refreshes it at each navigation. checkStatus asks in
 * a background task and hands the answer to a UI step, which sets `status`; render turns that into
 * a colour and a word.
 */
#include "src/widgets/link_with_status.h"

#include "src/data/site_api.h"

namespace orbelune {

using pwa::a;
using pwa::Context;
using pwa::div;
using pwa::Node;
using pwa::p;
using pwa::Result;
using pwa::TaskContext;

linkWithStatus newLinkWithStatus() {
  return {};
}

linkWithStatus& linkWithStatus::Link(const char* address) {
  Ilink = address;
  return *this;
}

linkWithStatus& linkWithStatus::LinkBody(Node body) {
  ILinkBody = std::move(body);
  return *this;
}

linkWithStatus& linkWithStatus::LinkText(const char* text) {
  // Wraps the text as a node, so LinkText and LinkBody set the same field and the later call wins.
  return LinkBody(pwa::text(text));
}

linkWithStatus& linkWithStatus::Text(const char* text) {
  IText = text;
  return *this;
}

void linkWithStatus::checkStatus(Context& context) {
  // The address is copied, so the task need not read the component's field.
  context.async([self = this, link = Ilink](TaskContext& task) {
    checkOnline(task, link, [self, &task](Result<bool> online) {
      // Reported and shown only while the link is still on the page.
      task.dispatch([self, online = std::move(online)](Context& ui) {
        // A failed check says nothing about the site, so the last status stays; before the first
        // answer that is "Offline".
        if (!online) return ui.log_error(online.error());
        self->status = *online;
      });
    });
  });
}

Node linkWithStatus::render() {
  auto indicator = [](bool online) {
    return p()
        .style("color", online ? "green" : "red")
        .style("width", "fit-content")
        .style("margin", "5px 0px 0px 0px")
        .text(online ? "Online" : "Offline");
  };
  return div().body(
      div()
          .style("display", "flex")
          .style("gap", "20px")
          .body(a().attr("href", Ilink).cls("p-h3").cls("m-t5").body(ILinkBody), indicator(status)),
      p().cls("m-t5").text(IText));
}

}  // namespace orbelune
