/*
 * Renders HTML text inside a div, and loads remote fragments by posting get_html and observing the
 * state entry for their source.
 */
#include "src/widgets/html_doc.h"

#include "src/actions.h"

namespace orbelune {

using pwa::Action;
using pwa::Context;
using pwa::div;
using pwa::Node;
using pwa::raw;
using pwa::when;

htmlDoc newHTMLDoc() {
  return {};
}

htmlDoc& htmlDoc::HTML(const std::string& text) {
  Ihtml = "<div>" + text + "</div>";
  return *this;
}

Node htmlDoc::render() {
  return raw(Ihtml);
}

remoteHTMLDoc newRemoteHTMLDoc() {
  return {};
}

remoteHTMLDoc& remoteHTMLDoc::Src(std::string src) {
  Isrc = std::move(src);
  return *this;
}

void remoteHTMLDoc::load(Context& context) {
  // A copy for the observer's condition: once Isrc names another fragment, the condition for the
  // old one turns false.
  std::string src = Isrc;
  // Remembered so that on_update can tell a changed source from any other update.
  loadedSrc = src;
  // Observe before asking, so that no write of the handler can be missed.
  context.observe_state(htmlState(src), &html, [this, src] { return Isrc == src; });
  context.post_action(Action(actions::get_html, {}, {{actions::path_tag, src}}));
}

void remoteHTMLDoc::on_update(Context& context) {
  if (Isrc == loadedSrc) return;
  // Drops the old fragment, so that it is not shown under the new source while that loads.
  html = {};
  load(context);
}

Node remoteHTMLDoc::render() {
  return div().body(when(html.Status == loaded, [this] { return newHTMLDoc().HTML(html.Data); }));
}

}  // namespace orbelune
