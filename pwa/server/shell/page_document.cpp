#include "pwa/server/shell/page_document.h"

#include "pwa/html.h"
#include "pwa/server/render_context.h"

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

Node head(const Shell& shell, std::string_view page_url) {
  Nodes styles;
  for (const auto& style : shell.styles) styles.push_back(style_sheet(style));
  return elem("head").body(
      elem("meta").attr("charset", "UTF-8"),
      elem("meta").attr("http-equiv", "Content-Type").attr("content", "text/html; charset=utf-8"),
      meta_name("author", shell.author), meta_name("description", shell.description),
      meta_name("keywords", joined(shell.keywords, ", ")),
      meta_name("theme-color", shell.theme_color),
      meta_name("viewport",
                "width=device-width, initial-scale=1, maximum-scale=1, user-scalable=0, "
                "viewport-fit=cover"),
      meta_property("og:url", std::string(page_url)), meta_property("og:title", shell.title),
      meta_property("og:description", shell.description), meta_property("og:type", "website"),
      meta_property("og:image", shell.image), elem("title").text(shell.title),
      elem("link")
          .attr("type", "image/png")
          .attr("rel", "icon")
          .attr("href", shell.icon.default_icon),
      elem("link").attr("rel", "apple-touch-icon").attr("href", shell.icon.apple_touch),
      elem("link").attr("rel", "manifest").attr("href", "/manifest.webmanifest"),
      style_sheet("/app.css"), deferred_script(support_script_path), deferred_script("/app.js"),
      styles);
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
  Node document = elem("html")
                      .attr("lang", shell.lang)
                      .body(head(shell, page_url),
                            elem("body").body(div().id("app").body(
                                loading_indicator(shell), div().id("app-pre-render").body(page))));
  std::string out = "<!DOCTYPE html>\n";
  out.reserve(8192);
  RenderContext context;
  write_html(out, document, context);
  return out;
}

}  // namespace pwa::server
