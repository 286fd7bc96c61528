// Which network answers the offline worker copies into its version's cache: its rule, taken
// from the script the server writes and run on real requests and answers.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import vm from "node:vm";
import { startSite } from "./lib/site.js";

let site;
let version;
let worthKeeping;

before(async () => {
  site = await startSite({ api: false });
  version = await site.version();
  const script = await (await fetch(`${site.url}/app-worker.js`)).text();
  const scope = { addEventListener() {}, location: new URL(site.url) };
  const context = vm.createContext({ self: scope, URL });
  vm.runInContext(script, context);
  worthKeeping = context.worthKeeping;
});

after(async () => {
  await site?.dispose();
});

test("only this version's whole, storable pages and static files are kept", () => {
  const own = () => `"${version}"`;
  const cases = [
    { what: "a page", path: "/about", type: "text/html; charset=utf-8", keep: true },
    { what: "a fragment", path: "/web/blocks/pages/about.html", type: "text/html", keep: true },
    { what: "a picture", path: "/web/static/images/new.gif", type: "image/gif", keep: true },
    { what: "the site API's answer", path: "/blogpost", type: "application/json", keep: false },
    { what: "a 404", path: "/nothing", status: 404, type: "text/html", keep: false },
    { what: "a 500", path: "/web/x.html", status: 500, type: "text/html", keep: false },
    { what: "a partial answer", path: "/web/a.mp3", status: 206, type: "audio/mpeg", keep: false },
    { what: "no-store", path: "/about", cacheControl: "private, no-store", keep: false },
    { what: "a range request", path: "/web/static/images/new.gif", range: true, keep: false },
    { what: "a POST", path: "/web/static/images/new.gif", method: "POST", keep: false },
    { what: "a request not to store", path: "/about", requestCache: "no-store", keep: false },
    { what: "another origin", url: "http://elsewhere.test/web/a.html", keep: false },
    { what: "another version's page", path: "/about", etag: `"${"0".repeat(40)}"`, keep: false },
    { what: "an untagged page", path: "/about", etag: null, keep: false },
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
