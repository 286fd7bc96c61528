// The loader script's part for the edit loop alone: a release visitor's script holds none of it.

#include <string>

#include "pwa/server/shell/shell.h"
#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

std::string dev_mode_script() {
  return R"js(
  // The style sheets of the page from its own origin, each replaced by a fresh copy; the old one
  // goes once the new one has loaded, so the page never shows unstyled, and nothing else of the
  // page changes: what the visitor typed, opened or scrolled to stays.
  const swapStyleSheets = (stamp) => {
    for (const link of document.querySelectorAll('link[rel="stylesheet"]')) {
      const url = new URL(link.href, location.href);
      if (url.origin !== location.origin) continue;
      url.searchParams.set("pwa-dev-styles", stamp);
      const fresh = link.cloneNode();
      fresh.href = url.href;
      fresh.addEventListener("load", () => link.remove(), { once: true });
      fresh.addEventListener("error", () => fresh.remove(), { once: true });
      link.after(fresh);
    }
  };

  // A failed build's first error, over the page until a good build; outside the body, which the
  // app owns.
  let buildError = null;
  const showBuildError = (text) => {
    if (!text) {
      if (buildError) buildError.remove();
      buildError = null;
      return;
    }
    if (!buildError) {
      buildError = document.createElement("div");
      buildError.id = "pwa-dev-build-error";
      buildError.setAttribute("role", "alert");
      buildError.style.cssText = "position:fixed;inset:0;z-index:2147483647;overflow:auto;" +
        "box-sizing:border-box;padding:24px;background:rgba(24,0,0,.93);color:#ffe4e4;" +
        "font:14px/1.45 monospace;white-space:pre-wrap;text-align:left";
      const heading = document.createElement("strong");
      heading.textContent = "The build failed: the page is the last good build's. Its first error:";
      buildError.append(heading, document.createElement("pre"));
      document.documentElement.append(buildError);
    }
    buildError.lastChild.textContent = text;
  };

  // While developing, the page asks the edit loop's status again and again. Its ETag names the
  // server's version: a new one, a restart after a rebuild, reloads the page. Its body tells of
  // saved style sheets and of a failed build (shell.h says its form).
  // No worker is kept: its cache would answer the reload with the old version, and one left
  // from an earlier run is removed for the same reason.
  const watchDevStatus = () => {
    const current = '"' + pwa.version + '"';
    let styles = null;
    const ask = () => fetch(")js" +
         std::string(dev_status_path) + R"js(", { cache: "no-store" })
      .then((response) => {
        const etag = response.headers.get("ETag");
        if (etag && etag !== current) return announceUpdate();
        return response.text().then((text) => {
          const lineEnd = text.indexOf("\n");
          const first = lineEnd < 0 ? text : text.slice(0, lineEnd);
          const stamp = first.startsWith("styles ") ? first.slice(7) : "";
          if (styles !== null && stamp !== styles) swapStyleSheets(stamp);
          styles = stamp;
          showBuildError(lineEnd < 0 ? "" : text.slice(lineEnd + 1).trim());
          setTimeout(ask, 100);
        });
      })
      .catch(() => setTimeout(ask, 200));  // down while it restarts
    ask();
  };

  if (pwa.reloadOnNewVersion) {
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.getRegistrations()
        .then((registrations) => registrations.forEach((registration) => registration.unregister()));
    }
    if (self.caches) caches.keys().then((names) => names.forEach((name) => caches.delete(name)));
    watchDevStatus();
)js";
}

}  // namespace pwa::server
