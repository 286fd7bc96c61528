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
let errors;
let firstVersion;

before(async () => {
  site = await startSite();
  firstVersion = await site.version();
  listed = await workerResources(site.url);
  songs = await startSongServer({ hosts: listed.hosts });
  browser = await launchBrowser({ songs, hosts: listed.hosts });
  ({ page, errors } = await browser.newPage({ width: 1280, serviceWorkers: "allow" }));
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

// Clicks the notice at once, as a person may, and checks that the reload is that version, live
// and controlled by its own worker, whose activation left only its own cache.
async function clickUpdate(version) {
  await inPage(() => { window.__marker = 1; });
  await Promise.all([page.waitForEvent("load"), page.locator(`${pane} .update-div`).click()]);
  await waitLive(page);
  assert.equal(await inPage(() => window.__marker ?? null), null, "the page was reloaded");
  assert.equal(await inPage(() => window.pwa.version), version, "the reload loads the new version");
  assert.equal(await inPage(() => !!navigator.serviceWorker.controller), true);
  assert.equal(await page.locator(".update-div").count(), 0, "the notice is gone");
  await waitCaches([`app-${version}`]);
}

// Playwright's debugger on the workers keeps an old worker from ever idling, so a new worker
// left waiting stays waiting: a click would then reload the old version, or hang.
test("a new version shows the update notice, and clicking it loads that version",
     { timeout: 120000 }, async () => {
  const songRequestsBefore = songs.requests.length;
  await site.restart();
  const secondVersion = await site.version();
  assert.notEqual(secondVersion, firstVersion, "each start makes a new version");

  // The old worker controls this load; the navigation makes the browser look for a new one.
  await page.goto(`${site.url}/`);
  await waitLive(page);
  const notices = page.locator(".navbar .update-div");
  await notices.first().waitFor();
  assert.deepEqual(await notices.allTextContents(), [updateText, updateText],
                   "both main menus show the notice");
  assert.ok(songs.requests.length >= songRequestsBefore + listed.external.length,
            "the new worker fetched the songs again");
  await screenshot(page, "update-available");

  await clickUpdate(secondVersion);
  errors.assertNone("the update");
});

test("the update is taken when the page fetches through the old worker as the new one installs",
     { timeout: 180000 }, async () => {
  await site.restart();
  const thirdVersion = await site.version();

  // Fetches that reach the old worker while it is being swapped out leave the new worker
  // waiting. They run from the start of the install until just after it, as an app's own
  // requests may; a storm kept up through the update check would hold that check up instead.
  // The install fetches and keeps every resource of the list, which on a machine busy with the
  // other checks has taken longer than half a minute.
  const fetched = await inPage(async (patienceMs) => {
    const registration = await navigator.serviceWorker.getRegistration();
    let storming = true;
    let count = 0;
    const storm = async () => {
      while (storming) {
        await fetch("/web/static/images/new.gif").then((r) => r.arrayBuffer());
        count++;
      }
    };
    const installed = new Promise((resolve, reject) => {
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        const running = storm();
        worker.addEventListener("statechange", () => {
          if (worker.state === "redundant") {
            storming = false;
            reject(new Error("the new worker failed to install"));
          }
          if (worker.state !== "installed") return;
          setTimeout(() => { storming = false; running.then(resolve, reject); }, 100);
        });
      });
      setTimeout(() => {
        storming = false;
        const state = registration.installing ? "still installing" : "no new worker found";
        reject(new Error(`no new worker installed after ${patienceMs} ms: ${state}`));
      }, patienceMs);
    });
    await registration.update();
    await installed;
    return count;
  }, 90000);
  assert.ok(fetched > 0, "the page fetched while the new worker installed");

  await page.locator(`${pane} .update-div`).waitFor();
  await clickUpdate(thirdVersion);
  errors.assertNone("the update under fetches");
});
