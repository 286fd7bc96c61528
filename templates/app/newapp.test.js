// The app in Chromium: its server's page goes live with the module of its browser build and
// counts clicks. `pwa-e2e` is the repository's tests/e2e/lib/app.js (ctest runs this file).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startApp } from "pwa-e2e";

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test("the page goes live and counts clicks", { timeout: 60000 }, async () => {
  const { context, page, errors } = await app.openLive("/");
  assert.equal(await page.title(), "Newapp");
  await page.locator(".counter button").click();
  await page.locator(".clicks", { hasText: "1 click" }).waitFor();
  await page.locator(".counter button").click();
  await page.locator(".clicks", { hasText: "2 clicks" }).waitFor();
  errors.assertNone("the page");
  await context.close();
});
