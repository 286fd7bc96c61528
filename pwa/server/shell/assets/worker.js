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

// How a network answer may go into this version's cache: "at once", "once confirmed" or not
// at all (null). Pages and the static folder's files (fragments, pictures, sheets) are kept;
// the API's answers, errors, partial and redirected answers, and whatever asked not to be
// stored are not. An answer tagged with this version is this version's own. Any other tag
// (a file changed since the server started, or a file server's own tags) says nothing of
// the version that served it, so such an answer waits for the origin to show it still serves
// this version: a page that a newer server sent while this worker still runs never lands here.
function worthKeeping(request, response) {
  if (request.method !== "GET" || request.headers.has("range")) return null;
  if (request.cache === "no-store") return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  if (response.status !== 200 || response.redirected) return null;
  if (/(^|,)\s*no-store\s*(,|$)/i.test(response.headers.get("cache-control") || "")) return null;
  const type = response.headers.get("content-type") || "";
  if (!url.pathname.startsWith("/web/") && !/^text\/html\s*(;|$)/i.test(type)) return null;
  return response.headers.get("etag") === `"${version}"` ? "at once" : "once confirmed";
}

// Whether the origin serves this version now: its worker script names the version it belongs
// to, whoever serves it (the site's server, or a file server with the static copy, which
// writes the script last and removes it first). Never answered from a cache.
async function originServesThisVersion() {
  try {
    const response = await fetch("/app-worker.js", { cache: "no-store" });
    if (!response.ok) return false;
    return (await response.text()).includes(`const version = ${JSON.stringify(version)};`);
  } catch {
    return false;
  }
}

// One check at a time, shared by every answer waiting on it. An answer counts only on a check
// begun after it arrived, so one that arrives while a check runs waits for the next, which
// begins when the running one ends.
let runningCheck = null;
let nextCheck = null;
function confirmedLater() {
  if (!runningCheck) {
    runningCheck = originServesThisVersion().finally(() => { runningCheck = null; });
    return runningCheck;
  }
  if (!nextCheck) {
    nextCheck = runningCheck.then(() => {
      nextCheck = null;
      return confirmedLater();
    });
  }
  return nextCheck;
}

// Puts the copy in this version's cache unless the cache is gone: a newer version's
// activation deletes it, and opening it would bring it back.
async function keep(request, copy) {
  if (await caches.has(cacheName)) await (await caches.open(cacheName)).put(request, copy);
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
  const how = worthKeeping(request, response);
  if (how) {
    const copy = response.clone();
    const confirmed = how === "at once" ? Promise.resolve(true) : confirmedLater();
    event.waitUntil(confirmed.then((yes) => yes && keep(request, copy)));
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
