// Pages made of HTML fragments: each box shows its fragment as the server has it, the banner
// panel is fetched once for a whole visit, a missing fragment empties only its own box, and
// the pages fit a narrow window.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchBrowser, screenshot, waitLive } from "./lib/browser.js";
import { logFetches, waitAnswerRead } from "./lib/fetch_log.js";
import { waitFragment } from "./lib/fragments.js";
import { startSite } from "./lib/site.js";
import { startSiteWithout } from "./lib/trimmed_site.js";

const banner = "/web/blocks/snippets/bannerpanel.html";
const bannerBox = ".main > .left > .leftbarblock";
const mainBox = "#right > .contentblock";

const pages = [
  { path: "/", main: "/web/blocks/pages/intro.html", title: "Homepage" },
  { path: "/about", main: "/web/blocks/pages/about.html", title: "About me" },
  { path: "/undertale", main: "/web/blocks/pages/undertale.html", title: "Undertale" },
];

let site;
let trimmed;
let browser;

before(async () => {
  site = await startSite();
  trimmed = await startSiteWithout(["blocks/pages/undertale.html"]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.dispose();
  await trimmed?.dispose();
});

// Every image drawn, so a screenshot shows the page as a person would see it.
const waitImages = (page) =>
  page.waitForFunction(() => [...document.images].every((image) => image.complete), null,
                       { polling: 50 });

function countRequests(page, pathname) {
  const seen = [];
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === pathname) seen.push(request.url());
  });
  return seen;
}

test("each page shows its fragment and the banner panel, at both widths", { timeout: 120000 },
     async () => {
  for (const width of [1280, 600]) {
    for (const { path, main, title } of pages) {
      const { context, page, errors } = await browser.newPage({ width });
      const response = await page.goto(site.url + path);
      assert.equal(response.status(), 200);
      await waitLive(page);
      await waitFragment(page, bannerBox, banner);
      await waitFragment(page, mainBox, main);
      assert.equal(await page.title(), title);
      await waitImages(page);
      await screenshot(page, `content${path === "/" ? "-home" : path.replace("/", "-")}-${width}`);
      if (width === 600) {
        const fit = await page.evaluate(() => ({
          scrollWidth: document.documentElement.scrollWidth,
          innerWidth: window.innerWidth,
        }));
        assert.ok(fit.scrollWidth <= fit.innerWidth,
                  `${path} is wider than a 600 px window: ${JSON.stringify(fit)}`);
      }
      errors.assertNone(`${path} at ${width} px`);
      await context.close();
    }
  }
});

test("the banner panel is fetched once from About to Undertale", { timeout: 60000 }, async () => {
  const { context, page, errors } = await browser.newPage({ width: 1280, serviceWorkers: "block" });
  const banners = countRequests(page, banner);
  const documents = [];
  page.on("request", (request) => {
    if (request.isNavigationRequest()) documents.push(new URL(request.url()).pathname);
  });
  await page.goto(`${site.url}/about`);
  await waitLive(page);
  await waitFragment(page, bannerBox, banner);
  await waitFragment(page, mainBox, "/web/blocks/pages/about.html");

  // The Undertale button of the banner panel itself, a link inside a fragment.
  await page.locator(`${bannerBox} a[href="/undertale"]`).click();
  await page.waitForFunction(() => location.pathname === "/undertale", null, { polling: 50 });
  await waitFragment(page, mainBox, "/web/blocks/pages/undertale.html");
  await waitFragment(page, bannerBox, banner);
  assert.deepEqual(documents, ["/about"], "the move was made in place");
  assert.equal(banners.length, 1, `the banner panel was fetched ${banners.length} times`);
  errors.assertNone();
  await context.close();
});

test("a fragment missing on the server leaves only its own box empty", { timeout: 60000 },
     async () => {
  const { context, page, errors } = await browser.newPage({ width: 1280 });
  await logFetches(context);
  // The banner is held back until the app has read the missing page's answer: once the banner
  // shows, the pass that handled that answer has been drawn too.
  let releaseBanner;
  const bannerHeld = new Promise((resolve) => { releaseBanner = resolve; });
  await page.route(`**${banner}`, async (route) => {
    await bannerHeld;
    await route.continue();
  });
  const missing = page.waitForResponse((r) => r.url().endsWith("/web/blocks/pages/undertale.html"));
  await page.goto(`${trimmed.url}/undertale`);
  await waitLive(page);
  assert.equal((await missing).status(), 404);
  await waitAnswerRead(page, "/web/blocks/pages/undertale.html");
  releaseBanner();
  await waitFragment(page, bannerBox, banner);

  assert.equal(await page.locator(mainBox).count(), 1, "the box itself is still drawn");
  assert.equal(await page.locator(mainBox).innerHTML(), "<div></div>", "and holds nothing");
  assert.equal(await page.title(), "Undertale");
  assert.equal(await page.locator("#app-pre-render .main .header").textContent(), "Orbelune");
  await screenshot(page, "content-undertale-missing");
  // The browser's own line about the 404 is the only one.
  assert.equal(errors.list.length, 1, errors.list.join("\n"));
  assert.match(errors.list[0], /status of 404.*\/web\/blocks\/pages\/undertale\.html/);
  await context.close();
});

test("a fragment is fetched at the page's own address, without the address's fragment",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await browser.newPage({ width: 1280, serviceWorkers: "block" });
  const fragments = countRequests(page, "/web/blocks/pages/about.html");
  // The "?x" after the "#" is part of the fragment, not a query.
  await page.goto(`${site.url}/about#top?x=2`);
  await waitLive(page);
  await waitFragment(page, mainBox, "/web/blocks/pages/about.html");
  assert.deepEqual(fragments, [`${site.url}/web/blocks/pages/about.html`]);
  errors.assertNone();
  await context.close();
});
