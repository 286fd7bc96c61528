// The offline worker: it caches the whole site (songs included), serves it with the server
// down, and a new version of the server shows up in the open page as an update to click.
// The steps run in order on one page, as a person would live through them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchBrowser, screenshot, waitLive, workerResources } from "./lib/browser.js";
import { pane } from "./lib/menu.js";
import { pollUntil } from "./lib/process.js";
import { startSite } from "./lib/site.js";
import { silentWav, startSongServer } from "./lib/songs.js";

const updateText = "Update available! Click here to update!";

let site;
let songs;
let browser;
let listed;
let page;
let context;
let errors;
let firstVersion;

before(async () => {
  site = await startSite();
  firstVersion = await site.version();
  listed = await workerResources(site.url);
  songs = await startSongServer({ hosts: listed.hosts });
  browser = await launchBrowser({ songs, hosts: listed.hosts });
  ({ page, context, errors } = await browser.newPage({ width: 1280, serviceWorkers: "allow" }));
});

after(async () => {
  await browser?.close();
  await songs?.close();
  await site?.dispose();
});

// Cache and worker state live behind promises, which waitForFunction does not await: poll.
function inPage(fn, arg) {
  return page.evaluate(fn, arg);
}

async function waitCaches(want) {
  await pollUntil(async () => {
    const got = await inPage(() => caches.keys());
    return got.length === want.length && want.every((name) => got.includes(name));
  }, { timeoutMs: 30000, intervalMs: 100, what: `the caches ${want}` }).catch(async (err) => {
    assert.deepEqual(await inPage(() => caches.keys()), want, err.message);
  });
}

test("the worker installs with every resource, songs included", { timeout: 90000 }, async () => {
  assert.equal(listed.external.length, 8, "the worker lists eight songs on another host");

  await page.goto(`${site.url}/`);
  await waitLive(page);
  const scriptUrl = await inPage(() => Promise.race([
    navigator.serviceWorker.ready.then((registration) => registration.active.scriptURL),
    new Promise((_, reject) => setTimeout(() => reject(new Error("no worker became ready")), 30000)),
  ]));
  assert.equal(new URL(scriptUrl).pathname, "/app-worker.js");
  await waitCaches([`app-${firstVersion}`]);

  assert.deepEqual(songs.paths().sort(), listed.external.map((url) => url.pathname).sort(),
                   "the songs server was asked for each song");
  // Every listed resource is in the cache, the songs as this run's songs server sent them.
  const cached = await inPage(async ({ name, urls }) => {
    const cache = await caches.open(name);
    return Promise.all(urls.map(async (url) => {
      const response = await cache.match(url);
      return response ? (await response.arrayBuffer()).byteLength : -1;
    }));
  }, { name: `app-${firstVersion}`, urls: listed.resources.map(String) });
  const missing = listed.resources.filter((_, i) => cached[i] < 0).map(String);
  assert.deepEqual(missing, [], "resources missing from the cache");
  const songSize = silentWav().length;
  listed.resources.forEach((url, i) => {
    if (url.protocol === "https:") assert.equal(cached[i], songSize, `${url} is cached as served`);
  });
  errors.assertNone("the first visit");
});

test("with the server down the page still loads from the cache and goes live",
     { timeout: 90000 }, async () => {
  const failed = [];
  const onFailed = (request) => failed.push(request.url());
  page.on("requestfailed", onFailed);
  errors.list.length = 0;

  await site.stop();
  await page.reload();
  await waitLive(page);
  assert.equal(await inPage(() => !!navigator.serviceWorker.controller), true);
  assert.equal(await inPage(() => window.pwa.version), firstVersion);
  assert.equal(await page.locator(`${pane} a.menuitem-link`).count(), 4);
  await page.locator(`${pane} a.menuitem-link[href="/about"]`).click();
  await page.locator("#right").getByRole("heading", { name: "About me", exact: true }).waitFor();
  assert.equal(await page.locator(".update-div").count(), 0, "no update without a new version");

  // What fails offline is only what the worker never listed; the rest comes from the cache.
  const listedPaths = new Set(listed.resources.map((url) => url.href));
  const failedListed = failed.filter((url) => listedPaths.has(url));
  assert.deepEqual(failedListed, [], "listed resources failed offline");
  const unexplained = errors.list.filter((line) => !failed.some((url) => line.includes(url)));
  assert.deepEqual(unexplained, [], "errors offline besides unlisted resources");
  page.off("requestfailed", onFailed);
  errors.list.length = 0;
});

test("a new version shows the update notice, and clicking it loads that version",
     { timeout: 120000 }, async () => {
  const songRequestsBefore = songs.requests.length;
  await site.restart();
  const secondVersion = await site.version();
  assert.notEqual(secondVersion, firstVersion, "each start makes a new version");

  // The old worker controls this load; the navigation makes the browser look for a new one.
  const cdp = await context.newCDPSession(page);
  const versions = new Map();
  cdp.on("ServiceWorker.workerVersionUpdated", ({ versions: updated }) => {
    for (const version of updated) versions.set(version.versionId, version);
  });
  await cdp.send("ServiceWorker.enable");
  await page.goto(`${site.url}/`);
  await waitLive(page);
  const notices = page.locator(".navbar .update-div");
  await notices.first().waitFor();
  assert.deepEqual(await notices.allTextContents(), [updateText, updateText],
                   "both main menus show the notice");
  assert.ok(songs.requests.length >= songRequestsBefore + listed.external.length,
            "the new worker fetched the songs again");
  await screenshot(page, "update-available");

  // A browser stops an idle worker by itself, which lets the new one take over; the test's
  // debugger attachment keeps the old one running, so it is stopped here as it would be.
  const old = await pollUntil(async () => {
    const waiting = await inPage(async () => !!(await navigator.serviceWorker.getRegistration())?.waiting);
    if (!waiting) return { alreadyReplaced: true };
    const active = [...versions.values()].filter((version) => version.status === "activated");
    return active.sort((a, b) => Number(a.versionId) - Number(b.versionId))[0] ?? false;
  }, { timeoutMs: 30000, intervalMs: 100, what: "the old worker's version" });
  if (!old.alreadyReplaced) await cdp.send("ServiceWorker.stopWorker", { versionId: old.versionId });
  await waitCaches([`app-${secondVersion}`]);

  await inPage(() => { window.__marker = 1; });
  const reloaded = page.waitForEvent("load");
  await page.locator(`${pane} .update-div`).click();
  await reloaded;
  await waitLive(page);
  assert.equal(await inPage(() => window.__marker ?? null), null, "the page was reloaded");
  assert.equal(await inPage(() => window.pwa.version), secondVersion);
  assert.equal(await page.locator(".update-div").count(), 0, "the notice is gone");
  errors.assertNone("the update");
  await cdp.detach();
});
