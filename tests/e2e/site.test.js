// The whole site as it runs: the real server and the real API side by side. Every route's
// page once live, the guestbook's round trip through the API, comments that hold markup, the
// layout on both sides of the breakpoint, and whether Chromium would install the app.
import assert from "node:assert/strict";
import { test } from "node:test";
import { screenshot, waitLive, workerResources } from "./lib/browser.js";
import { fetchLog, logFetches, waitAnswerRead } from "./lib/fetch_log.js";
import { waitFragment } from "./lib/fragments.js";
import { narrow, pane, waitMenuState, wide } from "./lib/menu.js";
import { launchProfileBrowser } from "./lib/profile_browser.js";
import { siteAndBrowser } from "./lib/suite.js";
import { startSongServer } from "./lib/songs.js";

const banner = "/web/blocks/snippets/bannerpanel.html";
const bannerBox = ".main > .left > .leftbarblock";
const mainBox = "#right > .contentblock";

const env = siteAndBrowser();

async function openLive(path, { width = 1280, log = false } = {}) {
  const opened = await env.browser.newPage({ width });
  if (log) await logFetches(opened.context);
  const response = await opened.page.goto(env.site.url + path);
  assert.equal(response.status(), 200, `${path} is served`);
  await waitLive(opened.page);
  return opened;
}

const texts = (page, selector) => page.locator(selector).allTextContents();

// What each route draws once live, beyond the frame every page shares.
const routes = [
  {
    path: "/", title: "Homepage", background: "background",
    async check(page) {
      await waitFragment(page, bannerBox, banner);
      await waitFragment(page, `${mainBox}:nth-child(1)`, "/web/blocks/pages/intro.html");
      const form = page.locator(`${mainBox}:nth-child(2) form.guestbook-form`);
      const fields = await form.locator("input, textarea").evaluateAll((list) => list.map((field) =>
        [`${field.tagName.toLowerCase()}#${field.id}`, field.type, field.required]));
      assert.deepEqual(fields, [
        ["input#name", "text", true],
        ["input#email", "text", false],
        ["input#website", "text", false],
        ["textarea#message", "textarea", true],
        ["input#", "submit", false],
      ]);
      assert.equal(await form.locator('input[type="submit"]').getAttribute("value"), "Send!");
      assert.equal(await page.locator("#gbModal").count(), 0);
    },
  },
  {
    path: "/about", title: "About me", background: "background",
    async check(page) {
      await waitFragment(page, bannerBox, banner);
      await waitFragment(page, mainBox, "/web/blocks/pages/about.html");
    },
  },
  {
    path: "/undertale", title: "Undertale", background: "undertale-bg",
    async check(page) {
      await waitFragment(page, bannerBox, banner);
      await waitFragment(page, mainBox, "/web/blocks/pages/undertale.html");
    },
  },
  {
    path: "/blog", title: "Blog", background: "background",
    async check(page) {
      const bar = ".main > .left > div.block.left.leftbarblock.blogpost-bar";
      await page.locator(`${bar} p.blogpost-titles`).nth(2).waitFor();
      assert.deepEqual(await texts(page, `${bar} p`),
                       ["Posts", "A 1990s web in 2026", "Why C++ for a website?", "Hello, world!"]);
      assert.equal(await page.locator("#right .contentblock").count(), 0);
    },
  },
  {
    path: "/galaxies", title: "Galaxies", background: "background",
    async check(page) {
      await waitFragment(page, bannerBox, banner);
      assert.deepEqual(await texts(page, `${mainBox} p.p-h1`), ["Galaxies"]);
      assert.deepEqual(await texts(page, `${mainBox} p.p-h2`), ["My friends!", "Neat webspaces"]);
      const links = await page.locator(`${mainBox} li a.p-h3`).evaluateAll((list) =>
        list.map((a) => [a.getAttribute("href"), a.textContent, a.nextElementSibling.textContent]));
      // Nothing may be looked at from the tests: the API reports every link offline.
      assert.deepEqual(links, [
        ["https://tilde.town/", "tilde.town", "Offline"],
        ["https://neocities.org/", "Moth", "Offline"],
        ["https://sdf.org/", "Quill", "Offline"],
        ["https://envs.net/", "envs.net", "Offline"],
        ["https://theevilliouschronicles.fandom.com/", "The Evillious Chronicles Wiki, a fan guide",
         "Offline"],
        ["https://www.gnu.org/", "The GNU Project", "Offline"],
      ]);
      const gnu = page.locator(`${mainBox} a[href="https://www.gnu.org/"] span`);
      assert.equal(await gnu.textContent(), "The GNU Project");
    },
  },
  {
    path: "/music", title: "Music!", background: "background",
    async check(page) {
      await waitFragment(page, bannerBox, banner);
      assert.equal(await page.locator(`${mainBox} span.finger-hover`).count(), 8);
      assert.ok((await texts(page, `${mainBox} p.p-h2`)).includes("Songs"));
      assert.equal(await page.locator(`${mainBox} audio`).count(), 0, "no player before a click");
    },
  },
];

test("every route draws its page once live", { timeout: 120000 }, async () => {
  for (const { path, title, background, check } of routes) {
    const { context, page, errors } = await openLive(path);
    await page.waitForFunction((title) => document.title === title, title, { polling: 50 });
    assert.equal(await page.locator("#app-pre-render .main > .header").textContent(), "Orbelune");
    assert.deepEqual(await texts(page, `${pane} a.menuitem-link`),
                     ["Home", "About", "Galaxies", "Music"]);
    assert.equal(await page.locator("#app-background").getAttribute("class"), background, path);
    await check(page);
    errors.assertNone(path);
    await context.close();
  }
});

// The digest is written last, once the list is cached.
const waitCached = (page) =>
  page.waitForFunction(() => localStorage.getItem("lasthash") !== null, null, { polling: 50 });

const storage = (page) => page.evaluate(() => ({
  comments: localStorage.getItem("comments"),
  lasthash: localStorage.getItem("lasthash"),
}));
const stored = (bytes) => JSON.stringify(Buffer.from(bytes, "utf8").toString("base64"));

async function fetchApi(path) {
  const response = await fetch(env.site.api.url + path);
  assert.equal(response.status, 200, `${path} from the API`);
  return response.text();
}

async function send(page, { name, message, website = "" }) {
  await page.locator("input#name").fill(name);
  if (website) await page.locator("input#website").fill(website);
  await page.locator("textarea#message").fill(message);
  await page.locator('form.guestbook-form input[type="submit"]').click();
}

function waitFirstName(page, name) {
  return page.waitForFunction((name) =>
    document.querySelector("#right .comment p.name")?.textContent === name, name, { polling: 50 });
}

const apiCalls = async (page) => (await fetchLog(page))
  .filter(({ url }) => url.startsWith(env.site.api.url))
  .map(({ method, url }) => `${method} ${new URL(url).pathname}`);

test("a comment goes through the API and back; the cached digest is the API's", { timeout: 60000 },
     async () => {
  const { context, page, errors } = await openLive("/", { log: true });
  await waitCached(page);
  const before = JSON.parse(await fetchApi("/comment"));

  const website = "https://ann.example";
  await send(page, { name: "Ann", message: "Hello from the round trip!", website });
  await waitFirstName(page, "Ann");
  const list = await fetchApi("/comment");
  const [newest] = JSON.parse(list);
  assert.equal(JSON.parse(list).length, before.length + 1);
  assert.deepEqual([newest.name, newest.website, newest.message],
                   ["Ann", "https://ann.example", "Hello from the round trip!"]);
  assert.equal(await page.locator("#right .comment .comment-message p").first().textContent(),
               "Hello from the round trip!");
  assert.match(await page.locator("#right .comment p.date").first().textContent(),
               /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d UTC$/);
  // The browser's own digest of what it downloaded is the one the API serves.
  await page.waitForFunction((want) => localStorage.getItem("lasthash") === want,
                             stored(await fetchApi("/commenthash")), { polling: 50 });
  assert.deepEqual(await storage(page),
                   { comments: stored(list), lasthash: stored(await fetchApi("/commenthash")) });

  await page.reload();
  await waitLive(page);
  await waitAnswerRead(page, "/commenthash");
  assert.deepEqual(await apiCalls(page), ["GET /commenthash"],
                   "an unchanged list costs one request");
  await waitFirstName(page, "Ann");
  errors.assertNone();
  await context.close();
});

test("markup in a comment is shown as text and never runs", { timeout: 60000 }, async () => {
  const markup = "<img src=x onerror=alert(1)>";
  const { context, page, errors } = await openLive("/");
  const dialogs = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  const images = [];
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === "/x") images.push(request.url());
  });
  await waitCached(page);

  await send(page, { name: markup, message: markup });
  await waitFirstName(page, markup);
  const comment = page.locator("#right .comment").first();
  assert.equal(await comment.locator(".comment-message p").textContent(), markup);
  assert.equal(await page.locator("#right .comment img").count(), 0, "no image was made");
  // The same list drawn again from the cache, on a visit of its own.
  await page.reload();
  await waitLive(page);
  await waitFirstName(page, markup);
  assert.equal(await page.locator("#right .comment img").count(), 0);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(images, [], "nothing asked for the image's address");
  errors.assertNone();
  await context.close();
});

// Where the three parts sit: side by side, or one column of menu, page and banner panel.
const boxes = (page) => page.evaluate(() => {
  const rect = (selector) => {
    const { left, right, top, bottom, width } =
        document.querySelector(selector).getBoundingClientRect();
    return { left, right, top, bottom, width };
  };
  return {
    menu: rect(".main > .left > div:first-child"),
    right: rect("#right"),
    banner: rect(".main > .left > .leftbarblock"),
  };
});

test("913 px is narrow and 914 px is wide", { timeout: 60000 }, async () => {
  for (const width of [913, 914]) {
    const { context, page, errors } = await openLive("/about", { width });
    await waitFragment(page, bannerBox, banner);
    await waitFragment(page, mainBox, "/web/blocks/pages/about.html");
    const { menu, right, banner: panel } = await boxes(page);
    if (width === 914) {
      await waitMenuState(page, wide, "at 914 px");
      assert.ok(right.left >= panel.right && right.left >= menu.right,
                "the page is right of the column");
      assert.ok(panel.top >= menu.bottom, "the banner panel is under the menu");
      assert.ok(right.top < panel.top, "the page starts level with the menu");
    } else {
      await waitMenuState(page, narrow, "at 913 px");
      assert.ok(right.top >= menu.bottom, "the page is under the menu button");
      assert.ok(panel.top >= right.bottom, "the banner panel is under the page");
      assert.equal(Math.round(right.width), Math.round(panel.width),
                   "one column, as wide as the page");
    }
    const fit = await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth);
    assert.ok(fit, `nothing sticks out at ${width} px`);
    await screenshot(page, `site-about-${width}`);
    errors.assertNone(`${width} px`);
    await context.close();
  }
});

test("Chromium finds the app installable once its worker runs", { timeout: 90000 }, async () => {
  const listed = await workerResources(env.site.url);
  const songs = await startSongServer({ hosts: listed.hosts });
  let profile;
  try {
    profile = await launchProfileBrowser({ songs, hosts: listed.hosts });
    const { context, page, errors } = profile;
    await page.goto(`${env.site.url}/`);
    await waitLive(page);
    // Ready means a worker is active, which may still be activating.
    const state = await page.evaluate(() => Promise.race([
      navigator.serviceWorker.ready.then(({ active }) => active.state === "activated" ? active.state
        : new Promise((resolve) => active.addEventListener("statechange", () => {
            if (active.state !== "activating") resolve(active.state);
          }))),
      new Promise((_, reject) =>
        setTimeout(() => reject(new Error("no worker became active")), 30000)),
    ]));
    assert.equal(state, "activated");
    const cdp = await context.newCDPSession(page);
    const { url, errors: manifestErrors } = await cdp.send("Page.getAppManifest");
    assert.equal(new URL(url).pathname, "/manifest.webmanifest");
    assert.deepEqual(manifestErrors, [], "the manifest parses cleanly");
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    await cdp.detach();
    errors.assertNone();
  } finally {
    await profile?.close();
    await songs.close();
  }
});
