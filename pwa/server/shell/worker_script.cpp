#include "pwa/json/string.h"
#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

std::string worker_script(const Shell& shell) {
  std::string resources;
  for (const auto& resource : offline_resources(shell)) {
    resources += "  ";
    append_json_string(resources, resource);
    resources += ",\n";
  }
  std::string cache_name = "app-" + shell.version;
  return "// The offline worker: one cache per version, filled whole or not at all, then kept\n"
         "// with this version's own answers as they are fetched.\n"
         "const version = " +
         json_string(shell.version) +
         ";\n"
         "const cacheName = " +
         json_string(cache_name) +
         ";\n"
         "const resourcesToCache = [\n" +
         resources +
         "];\n"
         R"js(
self.addEventListener("install", (event) => {
  // addAll rejects when any resource fails, and then this worker never takes over.
  event.waitUntil(
    caches.open(cacheName)
      .then((cache) => cache.addAll(resourcesToCache))
      .then(() => self.skipWaiting())
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(
        names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
      .then(() => self.clients.claim())
  );
});

// Whether a network answer may go into this version's cache. Only what the site itself
// served for this very version: the server tags every answer with the version, so a page
// that a newer server sent while this worker still runs never lands in this cache. Pages and
// the static folder's files (fragments, pictures, sheets) are kept; the API's answers, errors,
// partial and redirected answers, and whatever asked not to be stored are not.
function worthKeeping(request, response) {
  if (request.method !== "GET" || request.headers.has("range")) return false;
  if (request.cache === "no-store") return false;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return false;
  if (response.status !== 200 || response.redirected) return false;
  if (/(^|,)\s*no-store\s*(,|$)/i.test(response.headers.get("cache-control") || "")) return false;
  if (response.headers.get("etag") !== `"${version}"`) return false;
  const type = response.headers.get("content-type") || "";
  return url.pathname.startsWith("/web/") || /^text\/html\s*(;|$)/i.test(type);
}

// Whether the network answered last: the page shows a mark while it doesn't.
let reachable = true;
async function tellNetwork(nowReachable) {
  if (nowReachable === reachable) return;
  reachable = nowReachable;
  const windows = await self.clients.matchAll({ type: "window" });
  for (const client of windows) client.postMessage({ type: "network", reachable });
}

// Reads never open the cache: opening would bring back a cache that a newer version's
// activation has just deleted.
async function answer(event) {
  const request = event.request;
  const cached = await caches.match(request, { cacheName });
  if (cached) return cached;
  let response;
  try {
    response = await fetch(request);
  } catch (err) {
    event.waitUntil(tellNetwork(false));
    // Any page address then opens as the app shell, which mounts the page of the address
    // shown; a file of the static folder opened by itself is no page.
    const page = request.mode === "navigate" && !new URL(request.url).pathname.startsWith("/web/");
    const shell = page && await caches.match("/", { cacheName });
    if (shell) return shell;
    throw err;
  }
  event.waitUntil(tellNetwork(true));
  if (worthKeeping(request, response)) {
    const copy = response.clone();
    event.waitUntil(caches.has(cacheName).then((present) => present &&
        caches.open(cacheName).then((cache) => cache.put(request, copy))));
  }
  return response;
}

self.addEventListener("fetch", (event) => {
  // Only reads are answered here; anything else goes to the network as if there were no worker.
  if (event.request.method !== "GET") return;
  event.respondWith(answer(event));
});

self.addEventListener("message", (event) => {
  if (!event.data) return;
  // The page asks again when the hand-over stalls: a fetch reaching the old worker just as this
  // one skips waiting makes Chromium leave this one waiting until the old one idles.
  if (event.data.type === "skip-waiting") event.waitUntil(self.skipWaiting());
  // A page that opened from the cache alone has not seen the network either way.
  if (event.data.type === "network?" && event.source) {
    event.source.postMessage({ type: "network", reachable });
  }
});
)js";
}

}  // namespace pwa::server
