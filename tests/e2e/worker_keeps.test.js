// Which network answers the offline worker copies into its version's cache: its rule, taken
// from the script the server writes and run on real requests and answers.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import vm from "node:vm";
import { startSite } from "./lib/site.js";

let site;
let version;
let script;
let worthKeeping;

// The worker's script in a scope of its own, its fetches going to `fetch`.
function runWorker(fetch) {
  const scope = { addEventListener() {}, location: new URL(site.url) };
  const context = vm.createContext({ self: scope, URL, fetch: fetch ?? globalThis.fetch });
  vm.runInContext(script, context);
  return context;
}

before(async () => {
  site = await startSite({ api: false });
  version = await site.version();
  script = await (await fetch(`${site.url}/app-worker.js`)).text();
  worthKeeping = runWorker().worthKeeping;
});

after(async () => {
  await site?.dispose();
});

test("pages and static files are kept, at once when tagged with this version, else once confirmed",
     () => {
  const own = () => `"${version}"`;
  const cases = [
    { what: "a page", path: "/about", type: "text/html; charset=utf-8", keep: "at once" },
    { what: "a fragment", path: "/web/blocks/pages/about.html", type: "text/html", keep: "at once" },
    { what: "a picture", path: "/web/static/images/new.gif", type: "image/gif", keep: "at once" },
    { what: "the site API's answer", path: "/blogpost", type: "application/json", keep: null },
    { what: "a 404", path: "/nothing", status: 404, type: "text/html", keep: null },
    { what: "a 500", path: "/web/x.html", status: 500, type: "text/html", keep: null },
    { what: "a partial answer", path: "/web/a.mp3", status: 206, type: "audio/mpeg", keep: null },
    { what: "no-store", path: "/about", cacheControl: "private, no-store", keep: null },
    { what: "a range request", path: "/web/static/images/new.gif", range: true, keep: null },
    { what: "a POST", path: "/web/static/images/new.gif", method: "POST", keep: null },
    { what: "a request not to store", path: "/about", requestCache: "no-store", keep: null },
    { what: "another origin", url: "http://elsewhere.test/web/a.html", keep: null },
    { what: "another tag's page", path: "/about", etag: `"${"0".repeat(40)}"`, keep: "once confirmed" },
    { what: "a file server's tag", path: "/web/static/images/new.gif", type: "image/gif",
      etag: '"6788c3a1-2b1"', keep: "once confirmed" },
    { what: "an untagged page", path: "/about", etag: null, keep: "once confirmed" },
    { what: "another tag's API answer", path: "/blogpost", type: "application/json", etag: null,
      keep: null },
  ];
  for (const c of cases) {
    const headers = c.range ? { Range: "bytes=0-9" } : {};
    const request = new Request(c.url ?? new URL(c.path, site.url), {
      method: c.method ?? "GET", headers, cache: c.requestCache ?? "default" });
    const answerHeaders = new Headers({ "Content-Type": c.type ?? "text/html" });
    const etag = c.etag === undefined ? own() : c.etag;
    if (etag) answerHeaders.set("ETag", etag);
    if (c.cacheControl) answerHeaders.set("Cache-Control", c.cacheControl);
    const response = new Response("body", { status: c.status ?? 200, headers: answerHeaders });
    assert.equal(worthKeeping(request, response), c.keep, c.what);
  }
});

// The worker knows its version only from the line the server writes at the top of its script;
// the server tags its own answers with an ETag and serves that script at the origin. Read on
// the real answers, the two must agree, or the worker would take its own version's answers
// for another's and no longer tell that the origin still serves it.
test("the server's own answers and its worker script are the worker's own version's", async () => {
  const sitesFetch = (url, options) => fetch(new URL(url, site.url), options);
  const worker = runWorker(sitesFetch);
  for (const path of ["/", "/about", "/web/static/images/new.gif"]) {
    const request = new Request(new URL(path, site.url));
    const response = await fetch(request);
    await response.arrayBuffer();
    assert.equal(worker.worthKeeping(request, response), "at once", path);
  }
  assert.equal(await worker.confirmedLater(), true, "the origin serves the worker's version");
});

// A fetch of the worker script held until the test answers it with some version's script.
function heldFetches() {
  const held = [];
  const fetch = (url, options) => new Promise((resolve) => held.push({ url, options, resolve }));
  const answer = (i, servedVersion) => held[i].resolve(new Response(
    `const version = ${JSON.stringify(servedVersion)};\n`, { status: 200 }));
  return { fetch, held, answer };
}

test("answers of other tags wait for one shared check begun after they arrived", async () => {
  const { fetch, held, answer } = heldFetches();
  const worker = runWorker(fetch);
  const first = worker.confirmedLater();
  assert.equal(held.length, 1);
  assert.equal(held[0].url, "/app-worker.js");
  assert.equal(held[0].options.cache, "no-store", "the check is never answered from a cache");
  // Arrived while that check runs: they wait for the next one, and all share it.
  const waiting = [worker.confirmedLater(), worker.confirmedLater(), worker.confirmedLater()];
  assert.equal(held.length, 1, "no second check while one runs");
  answer(0, version);
  assert.equal(await first, true);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(held.length, 2, "the next check begins when the first ends, once for all");
  // The origin moved on to a newer version meanwhile: nothing of theirs is kept.
  answer(1, "f".repeat(40));
  assert.deepEqual(await Promise.all(waiting), [false, false, false]);
  assert.equal(held.length, 2);

  const failing = runWorker(() => Promise.reject(new TypeError("offline")));
  assert.equal(await failing.confirmedLater(), false, "no answer from the origin confirms nothing");
  const missing = runWorker(() => Promise.resolve(new Response("gone", { status: 404 })));
  assert.equal(await missing.confirmedLater(), false, "a copy being rewritten confirms nothing");
});
