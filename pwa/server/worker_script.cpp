#include "pwa/json_string.h"
#include "pwa/server/shell_resources.h"

namespace pwa::server {

std::string worker_script(const Shell& shell) {
  std::string resources;
  for (const auto& resource : offline_resources(shell)) {
    resources += "  ";
    append_json_string(resources, resource);
    resources += ",\n";
  }
  std::string cache_name = "app-" + shell.version;
  return "// The offline worker: one cache per version, filled whole or not at all.\n"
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

// The page asks again when the hand-over stalls: a fetch reaching the old worker just as this
// one skips waiting makes Chromium leave this one waiting until the old one idles.
self.addEventListener("message", (event) => {
  if (event.data && event.data.type === "skip-waiting") event.waitUntil(self.skipWaiting());
});

self.addEventListener("fetch", (event) => {
  event.respondWith(
    caches.match(event.request).then((cached) => cached || fetch(event.request))
  );
});
)js";
}

}  // namespace pwa::server
