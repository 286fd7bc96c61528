// The page as `make dev` serves it (ORBELUNE_DEV=true): it keeps no offline worker, so a
// reload always reaches the server, and a restart of the server with a new version reloads the
// open page at once instead of offering the update.
import assert from "node:assert/strict";
import { test } from "node:test";
import { waitLive } from "./lib/browser.js";
import { siteAndBrowser } from "./lib/suite.js";

const env = siteAndBrowser({ env: { ORBELUNE_DEV: "true" } });

test("a new version of the server reloads the open page itself", { timeout: 60000 }, async () => {
  const { context, page, errors } = await env.browser.newPage({ serviceWorkers: "allow" });
  await page.goto(`${env.site.url}/about`);
  await waitLive(page);
  const firstVersion = await env.site.version();
  assert.equal(await page.evaluate(() => window.pwa.version), firstVersion);
  // The loader registers its worker before the module starts, so by now one would be there.
  assert.deepEqual(await page.evaluate(() =>
    navigator.serviceWorker.getRegistrations().then((list) => list.length)), 0,
    "no offline worker while developing");

  await page.evaluate(() => { window.__marker = 1; });
  await env.site.restart();
  const secondVersion = await env.site.version();
  await page.waitForFunction((version) => !window.__marker && window.pwa?.version === version,
                             secondVersion, { polling: 50 });
  await waitLive(page);
  assert.equal(new URL(page.url()).pathname, "/about", "the reload stays on the page");
  assert.equal(await page.locator(".update-div").count(), 0, "no notice to click");

  // An unchanged server is asked again and again without the page reloading.
  await page.evaluate(() => { window.__marker = 2; });
  await page.waitForRequest((request) => new URL(request.url()).pathname === "/app.css" &&
                                         request.method() === "HEAD");
  await page.waitForRequest((request) => new URL(request.url()).pathname === "/app.css" &&
                                         request.method() === "HEAD");
  assert.equal(await page.evaluate(() => window.__marker), 2, "the same version keeps the page");
  // While the server restarts, the asking fails, and Chromium says so in the console.
  const restarting = /^console: Failed to load resource: net::ERR_CONNECTION_REFUSED \(.*\/app\.css:0\)$/;
  errors.list.splice(0, errors.list.length, ...errors.list.filter((line) => !restarting.test(line)));
  errors.assertNone("the page while developing");
  await context.close();
});
