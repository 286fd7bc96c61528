// Links to the site's own routes change the page in place; the history buttons follow them.
import assert from "node:assert/strict";
import { test } from "node:test";
import { waitLive } from "./lib/browser.js";
import { pane } from "./lib/menu.js";
import { siteAndBrowser } from "./lib/suite.js";

const env = siteAndBrowser();

const pathname = (page) => page.evaluate(() => location.pathname);
const marker = (page) => page.evaluate(() => window.__marker ?? null);

async function waitPath(page, want) {
  await page.waitForFunction((path) => location.pathname === path, want, { polling: 50 });
}

// The page of a route is drawn once the document carries its title.
async function waitTitle(page, want) {
  await page.waitForFunction((title) => document.title === title, want, { polling: 50 })
      .catch(async (err) => {
        assert.equal(await page.title(), want, err.message.split("\n")[0]);
        throw err;
      });
}

const aboutHeading = (page) => page.locator("#right").getByRole("heading", { name: "About me", exact: true });

test("menu links and history move within the page; a typed address loads anew", { timeout: 90000 },
     async () => {
  const { context, page, errors } = await env.browser.newPage({ width: 1280 });
  // Every document the browser fetches for the tab: an in-place move fetches none.
  const documents = [];
  page.on("request", (request) => {
    if (request.isNavigationRequest() && request.frame() === page.mainFrame()) {
      documents.push(new URL(request.url()).pathname);
    }
  });

  await page.goto(`${env.site.url}/`);
  await waitLive(page);
  await waitTitle(page, "Homepage");
  await page.evaluate(() => { window.__marker = 1; });
  assert.deepEqual(documents, ["/"]);

  await page.locator(`${pane} a.menuitem-link[href="/about"]`).click();
  await waitPath(page, "/about");
  assert.equal(await marker(page), 1, "the click kept the page (no full load)");
  assert.equal(await page.locator("#app-pre-render div.main").count(), 1, "the about page is drawn");
  await waitTitle(page, "About me");
  await aboutHeading(page).waitFor();
  assert.equal(await page.locator("#app-wasm-loader").isVisible(), false);

  await page.goBack();
  await waitPath(page, "/");
  assert.equal(await marker(page), 1, "back kept the page");
  assert.equal(await page.locator("#app-pre-render div.main").count(), 1);
  await waitTitle(page, "Homepage");
  await aboutHeading(page).waitFor({ state: "detached" });

  await page.goForward();
  await waitPath(page, "/about");
  assert.equal(await marker(page), 1, "forward kept the page");
  await waitTitle(page, "About me");
  await aboutHeading(page).waitFor();

  await page.locator(`${pane} a.menuitem-link[href="/galaxies"]`).click();
  await waitPath(page, "/galaxies");
  await waitTitle(page, "Galaxies");
  assert.equal(await marker(page), 1);
  assert.deepEqual(documents, ["/"], "no document was fetched while moving in place");

  const response = await page.goto(`${env.site.url}/blog`);
  assert.equal(response.status(), 200);
  await waitLive(page);
  assert.equal(await pathname(page), "/blog");
  assert.equal(await marker(page), null, "a typed address is a full load");
  assert.deepEqual(documents, ["/", "/blog"]);
  assert.equal(await page.locator("#app-pre-render div.main").count(), 1, "the blog page is drawn");
  await waitTitle(page, "Blog");

  // Back from a full load crosses documents and brings the earlier page up live again.
  await page.goBack();
  await waitPath(page, "/galaxies");
  await waitLive(page);
  await waitTitle(page, "Galaxies");

  errors.assertNone();
  await context.close();
});
