#include "examples/hello/about_page.h"

#include "pwa/base/url.h"
#include "pwa/context.h"

namespace hello {

using namespace pwa;

// Runs at the first load and after every navigation to the page.
void AboutPage::on_nav(Context& context) {
  ++visits;
  context.set_document_title("About hello");
  auto address = with_path(context.page_url(), "/web/about.txt");
  if (!address) return context.log_error(address.error());
  // The task runs on the UI thread after this pass and may not touch the page; it hands the
  // text back in a step, which is dropped if the visitor has left the page by then.
  context.async([self = this, url = *address](TaskContext& task) {
    task.fetch(HttpRequest::get(url), [self, &task](const Result<HttpResponse>& answer) {
      if (!answer || answer->status != 200) return;
      task.dispatch([self, text = answer->body](Context&) { self->about = text; });
    });
  });
}

Node AboutPage::render() {
  return div().cls("about").body(p().text(about.empty() ? "A small app on pwa/." : about),
                                 p().cls("visits").text(std::to_string(visits)),
                                 a().attr("href", "/").text("Back"));
}

}  // namespace hello
