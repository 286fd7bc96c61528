#include "pwa/server/shell/page_document.h"

#include "pwa/component.h"
#include "pwa/engine/server_answers.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"

namespace pwa::server {

namespace {

Element meta_name(std::string name, std::string content) {
  return elem("meta").attr("name", std::move(name)).attr("content", std::move(content));
}

Element meta_property(std::string property, std::string content) {
  return elem("meta").attr("property", std::move(property)).attr("content", std::move(content));
}

Element style_sheet(std::string href) {
  return elem("link")
      .attr("href", std::move(href))
      .attr("type", "text/css")
      .attr("rel", "stylesheet");
}

Element deferred_script(std::string src) {
  return elem("script").flag("defer").attr("src", std::move(src));
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// The page's own value where it has one, the shell's otherwise.
const std::string& chosen(const std::string& own, const std::string& shell) {
  return own.empty() ? shell : own;
}

Node head(const Shell& shell, std::string_view page_url, const PageHead& page) {
  const std::string& title = chosen(page.title, shell.title);
  const std::string& description = chosen(page.description, shell.description);
  Nodes styles;
  for (const auto& style : shell.styles) styles.push_back(style_sheet(style));
  // The browser puts the shell's values back when it navigates to a page without its own.
  Nodes shell_values;
  if (!page.title.empty()) shell_values.push_back(meta_name("pwa-shell-title", shell.title));
  if (!page.description.empty()) {
    shell_values.push_back(meta_name("pwa-shell-description", shell.description));
  }
  return elem("head").body(
      elem("meta").attr("charset", "UTF-8"),
      // First: a script after a style sheet waits for it.
      elem("script").text(std::string(early_compile_script())),
      elem("meta").attr("http-equiv", "Content-Type").attr("content", "text/html; charset=utf-8"),
      meta_name("author", shell.author), meta_name("description", description),
      meta_name("keywords", joined(shell.keywords, ", ")),
      meta_name("theme-color", shell.theme_color),
      meta_name("viewport",
                "width=device-width, initial-scale=1, maximum-scale=1, user-scalable=0, "
                "viewport-fit=cover"),
      meta_property("og:url", std::string(page_url)), meta_property("og:title", title),
      meta_property("og:description", description), meta_property("og:type", "website"),
      meta_property("og:image", shell.image), elem("title").text(title),
      elem("link")
          .attr("type", "image/png")
          .attr("rel", "icon")
          .attr("href", shell.icon.default_icon),
      elem("link").attr("rel", "apple-touch-icon").attr("href", shell.icon.apple_touch),
      elem("link").attr("rel", "manifest").attr("href", manifest_path),
      style_sheet(style_sheet_path), deferred_script(support_script_path),
      deferred_script(loader_path), styles, shell_values);
}

Node loading_indicator(const Shell& shell) {
  return aside()
      .id("app-wasm-loader")
      .cls("pwa-loader")
      .body(img()
                .id("app-wasm-loader-icon")
                .cls("pwa-loader-icon pwa-spin")
                .attr("src", shell.icon.default_icon)
                .attr("alt", ""),
            p().id("app-wasm-loader-label").cls("pwa-loader-label").text(shell.loading_label));
}

}  // namespace

std::string page_document(const Shell& shell, std::string_view page_url, const Node& page) {
  RenderContext context(std::string(page_url), {});
  return page_document(shell, page_url, page, context);
}

std::string page_document(const Shell& shell, std::string_view page_url, const Node& page,
                          RenderContext& context) {
  // The page first: its head is known once its pre-render hook has run.
  std::string page_html;
  write_html(page_html, page, context);
  PageHead own = page.is(Node::Kind::component) ? page.component()->head() : PageHead{};

  Node document = elem("html")
                      .attr("lang", shell.lang)
                      .body(head(shell, page_url, own),
                            elem("body").body(div().id("app").body(loading_indicator(shell),
                                                                   div().id("app-pre-render"))));
  std::string out = "<!DOCTYPE html>\n";
  out.reserve(8192 + page_html.size());
  write_html(out, document, context);
  constexpr std::string_view container_end = R"(<div id="app-pre-render"></div>)";
  auto at = out.rfind(container_end);
  out.insert(at + container_end.size() - std::string_view("</div>").size(), page_html);
  // What the page's endpoints answered, for hydration to render the same without asking
  // again. JSON text escapes "<", so nothing in it ends the element.
  if (const auto& answers = context.answers_json(); !answers.empty()) {
    std::string element = R"(<script type="application/json" id=")";
    element += engine::server_answers_id;
    element += R"(">)" + answers + "]</script>";
    out.insert(out.rfind("</body>"), element);
  }
  return out;
}

}  // namespace pwa::server
