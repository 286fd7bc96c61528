// A visitor's own Chromium, with a profile on disk: after one visit with the server up, the
// pages, pictures and posts seen work again with the server (and its API) gone, even a route
// never opened; and when a new version comes up, it replaces the old one whole.
// The steps run in order on one profile, as a person would live through them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { waitLive, workerResources } from "./lib/browser.js";
import { waitFragment } from "./lib/fragments.js";
import { pane } from "./lib/menu.js";
import { pollUntil } from "./lib/process.js";
import { launchProfileBrowser } from "./lib/profile_browser.js";
import { startSite } from "./lib/site.js";
import { startSongServer } from "./lib/songs.js";

const bannerBox = ".main > .left > .leftbarblock";
const mainBox = "#right > .contentblock";

let site;
let songs;
let profile;
let page;
let firstVersion;
let readPost;

before(async () => {
  site = await startSite();
  firstVersion = await site.version();
  const listed = await workerResources(site.url);
  songs = await startSongServer({ hosts: listed.hosts });
  profile = await launchProfileBrowser({ songs, hosts: listed.hosts });
  page = profile.page;
});

after(async () => {
  await profile?.close();
  await songs?.close();
  await site?.dispose();
});

// The site and its API go down together, as when the visitor's network is gone.
async function serversDown() {
  await site.stop();
  await site.api.server.stop();
}

async function serversUp() {
  await site.api.server.start();
  await site.restart();
}

// A direct load: typed, bookmarked or reloaded, never a click inside a running page.
async function load(path) {
  await page.goto(site.url + path);
  await waitLive(page);
}

async function waitCaches(want) {
  await pollUntil(async () => {
    const got = await page.evaluate(() => caches.keys());
    return got.length === want.length && want.every((name) => got.includes(name));
  }, { timeoutMs: 30000, intervalMs: 100, what: `the caches ${want}` });
}

test("one visit with the server up: the home page, About and a post", { timeout: 90000 },
     async () => {
  await load("/");
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { polling: 50 });
  await waitCaches([`app-${firstVersion}`]);
  await waitFragment(page, bannerBox, "/web/blocks/snippets/bannerpanel.html");
  await load("/about");
  await waitFragment(page, mainBox, "/web/blocks/pages/about.html");

  await load("/blog");
  const titles = page.locator("p.blogpost-titles");
  await titles.first().waitFor();
  readPost = { title: await titles.first().textContent() };
  await titles.first().click();
  await page.locator(`${mainBox} > div > div`).waitFor();
  readPost.html = await page.locator(`${mainBox} > div > div`).innerHTML();
  assert.ok(readPost.html.length > 0, "the post was shown");
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("pwa-offline")),
               false, "no offline mark while the network answers");
  profile.errors.assertNone("the visit online");
});

test("with the server down, every page, picture and post seen works again", { timeout: 90000 },
     async () => {
  await serversDown();

  await load("/about");
  await waitFragment(page, mainBox, "/web/blocks/pages/about.html");

  // Never opened: the app shell mounts the page of the address.
  await load("/galaxies");
  assert.equal(await page.title(), "Galaxies");
  await page.locator(`${mainBox} p.p-h1`).getByText("Galaxies", { exact: true }).waitFor();
  const lights = await page.locator(`${mainBox} li a.p-h3`).evaluateAll(
      (links) => links.map((link) => link.nextElementSibling.textContent));
  assert.ok(lights.length > 0, "the Galaxies page lists its links");
  assert.deepEqual(lights, lights.map(() => "Offline"));
  // The links' checks failed, so the page knows the network is gone and shows it.
  await page.waitForFunction(() => document.documentElement.classList.contains("pwa-offline"),
                             null, { polling: 50 });

  await waitFragment(page, bannerBox, "/web/blocks/snippets/bannerpanel.html");
  const buttons = await page.locator(`${bannerBox} .button-grid img`).evaluateAll(
      (images) => Promise.all(images.map((image) => image.decode().then(
          () => [image.getAttribute("src"), image.naturalWidth],
          () => [image.getAttribute("src"), 0]))));
  assert.ok(buttons.length > 0);
  assert.deepEqual(buttons.filter(([, width]) => !(width > 0)), [], "buttons without a picture");

  await load("/blog");
  const title = page.locator("p.blogpost-titles").getByText(readPost.title, { exact: true });
  await title.click();
  await page.locator(`${mainBox} > div > div`).waitFor();
  assert.equal(await page.locator(`${mainBox} > div > div`).innerHTML(), readPost.html);

  // A file of the static folder, opened by itself and never fetched, is no page: no app shell.
  await assert.rejects(page.goto(`${site.url}/web/blocks/pages/undertale.html`));
  // Chromium commits its error page only after the failed navigation is reported, and a busy
  // machine can delay that past the next test's first navigation, which it would then cut short.
  await pollUntil(() => page.url().startsWith("chrome-error:"),
                  { timeoutMs: 10000, what: "Chromium's error page for the file" });
});

test("a new version replaces the old one whole once the server is back", { timeout: 120000 },
     async () => {
  await serversUp();
  const secondVersion = await site.version();
  assert.notEqual(secondVersion, firstVersion);

  await load("/");
  // The notice waits for the new worker to fetch and keep every resource of its list, which on a
  // machine busy with the other checks has taken longer than a locator's usual half minute.
  await page.locator(`${pane} .update-div`).waitFor({ timeout: 90000 });
  await Promise.all([page.waitForEvent("load"), page.locator(`${pane} .update-div`).click()]);
  await waitLive(page);
  assert.equal(await page.evaluate(() => window.pwa.version), secondVersion);
  await waitCaches([`app-${secondVersion}`]);

  // Each page kept by the old version comes back as the new version's, and so does its content.
  for (const path of ["/about", "/galaxies", "/blog", "/"]) {
    await load(path);
    assert.equal(await page.evaluate(() => window.pwa.version), secondVersion, path);
  }
  await load("/about");
  await waitFragment(page, mainBox, "/web/blocks/pages/about.html");
  const cached = await page.evaluate(async (name) => {
    const cache = await caches.open(name);
    const versions = await Promise.all((await cache.keys()).map(async (request) => {
      const response = await cache.match(request);
      return response.headers.get("etag");
    }));
    return [...new Set(versions)];
  }, `app-${secondVersion}`);
  assert.deepEqual(cached.filter((tag) => tag !== null && tag !== `"${secondVersion}"`), [],
                   "the new cache holds only the new version's answers");
});
