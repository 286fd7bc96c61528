// The page goes live in a real browser and its menu answers to the window's width.
import assert from "node:assert/strict";
import { test } from "node:test";
import { screenshot, waitLive } from "./lib/browser.js";
import { menuButton, menuState, narrow, open, overlay, waitMenuState, wide } from "./lib/menu.js";
import { siteAndBrowser } from "./lib/suite.js";

const routes = ["/", "/about", "/galaxies", "/undertale", "/blog", "/music"];

const env = siteAndBrowser();

async function openLive(path, width, height = 800) {
  const opened = await env.browser.newPage({ width, height });
  const response = await opened.page.goto(env.site.url + path);
  assert.equal(response.status(), 200, `${path} is served`);
  await waitLive(opened.page);
  return opened;
}

test("every page goes live without errors", { timeout: 120000 }, async () => {
  for (const path of routes) {
    const { context, page, errors } = await openLive(path, 1280);
    assert.equal(await page.locator("#app-pre-render .main .header").textContent(), "Orbelune",
                 `${path} draws the frame`);
    assert.equal(await page.locator("#app-pre-render .main #right").count(), 1, `${path} has #right`);
    errors.assertNone(path);
    await context.close();
  }
});

test("the menu follows the window's width on load", { timeout: 120000 }, async () => {
  const cases = [
    { width: 1280, want: wide, shot: "home-1280" },
    { width: 914, want: wide },
    { width: 913, want: narrow },
    { width: 900, want: narrow },
    { width: 600, want: narrow, shot: "home-600" },
  ];
  for (const { width, want, shot } of cases) {
    const { context, page, errors } = await openLive("/", width);
    await waitMenuState(page, want, `${width} px wide`);
    if (shot) await screenshot(page, shot);
    errors.assertNone(`/ at ${width} px`);
    await context.close();
  }
});

test("a live page redraws its menu across the breakpoint", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openLive("/", 1280);
  await waitMenuState(page, wide, "at 1280 px");
  await page.setViewportSize({ width: 913, height: 800 });
  await waitMenuState(page, narrow, "resized to 913 px");
  await page.setViewportSize({ width: 914, height: 800 });
  await waitMenuState(page, wide, "resized back to 914 px");
  errors.assertNone();
  await context.close();
});

test("the menu button opens the overlay and a click in it closes it", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openLive("/", 900);
  await waitMenuState(page, narrow, "at 900 px");
  assert.equal(await page.locator(menuButton).textContent(), "☰");

  await page.locator(menuButton).click();
  await waitMenuState(page, open, "after the button");
  assert.equal(await page.locator(`${overlay} .navbar a.menuitem-link`).count(), 4,
               "the overlay holds the main menu");
  await screenshot(page, "home-900-menu-open");

  // A point of the overlay away from its links and from the button, which overlaps its corner.
  const box = await page.locator(overlay).boundingBox();
  const point = { x: box.x + box.width - 5, y: box.y + box.height - 5 };
  const onLink = await page.evaluate(({ x, y }) => !!document.elementFromPoint(x, y)?.closest("a"),
                                     point);
  assert.equal(onLink, false, "the click lands on the overlay, not on a link");
  const pathBefore = await page.evaluate(() => location.pathname);
  await page.mouse.click(point.x, point.y);
  await waitMenuState(page, narrow, "after a click in the overlay");
  assert.equal(await page.evaluate(() => location.pathname), pathBefore);
  assert.deepEqual(await menuState(page), narrow);
  errors.assertNone();
  await context.close();
});
