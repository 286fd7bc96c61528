// The live page is the server's page taken over in place: no node the server wrote is replaced
// when the app takes over, no image is fetched twice, and the adopted nodes answer the visitor.
import assert from "node:assert/strict";
import { test } from "node:test";
import { waitLive } from "./lib/browser.js";
import { menuButton, narrow, open, waitMenuState, wide } from "./lib/menu.js";
import { siteAndBrowser } from "./lib/suite.js";

const routes = ["/", "/about", "/galaxies", "/undertale", "/blog", "/music"];

const env = siteAndBrowser();

// Runs before the page's scripts: keeps every node the server wrote, once the page is read and
// before its deferred scripts run (the app may go live before DOMContentLoaded), and at the
// moment the loader hides (the app has shown its page) lists those no longer on the page.
function watchTakeOver() {
  document.addEventListener("readystatechange", () => {
    if (document.readyState !== "interactive") return;
    const shown = document.getElementById("app-pre-render");
    const loader = document.getElementById("app-wasm-loader");
    const walker = document.createTreeWalker(shown);
    const written = [];
    while (walker.nextNode()) written.push(walker.currentNode);
    const root = shown.firstChild;
    new MutationObserver((records, observer) => {
      if (loader.style.display !== "none") return;
      observer.disconnect();
      window.takeOver = {
        written: written.length,
        gone: written.filter((node) => !node.isConnected)
                     .map((node) => (node.outerHTML ?? node.data).slice(0, 80)),
        rootKept: shown.firstChild === root && shown.childNodes.length === 1,
      };
    }).observe(loader, { attributes: true, attributeFilter: ["style"] });
  });
}

async function takeOver(path, width) {
  const { context, page, errors } = await env.browser.newPage({ width });
  await context.addInitScript(watchTakeOver);
  const images = new Map();
  page.on("request", (request) => {
    if (request.resourceType() !== "image") return;
    images.set(request.url(), (images.get(request.url()) ?? 0) + 1);
  });
  const differences = [];
  page.on("console", (message) => {
    if (message.text().startsWith("hydration: ")) differences.push(message.text());
  });
  const response = await page.goto(env.site.url + path);
  assert.equal(response.status(), 200, `${path} is served`);
  await waitLive(page);
  await page.waitForFunction(() => window.takeOver !== undefined);
  const result = await page.evaluate(() => window.takeOver);
  // Whatever the live page asks for after its start (fragments, statuses) has come in.
  await page.waitForLoadState("networkidle");
  return { context, page, errors, result, images, differences };
}

test("every page goes live on the server's nodes, with no image fetched twice", { timeout: 180000 },
     async () => {
  const cases = [...routes.map((path) => ({ path, width: 1280 })), { path: "/", width: 600 }];
  for (const { path, width } of cases) {
    const what = `${path} at ${width} px`;
    const { context, page, errors, result, images, differences } = await takeOver(path, width);
    assert.ok(result.written > 10, `${what}: the server wrote the page`);
    assert.ok(result.rootKept, `${what}: the server's root is the live one`);
    assert.deepEqual(result.gone, [], `${what}: no node the server wrote was replaced`);
    assert.deepEqual(differences, [], `${what}: the first render is what the server wrote`);
    assert.ok(images.size > 0, `${what} shows images`);
    for (const [url, count] of images) assert.equal(count, 1, `${what}: ${url} fetched once`);
    // The menu the server wrote narrow is the width's, and its adopted button answers.
    if (width < 914) {
      await waitMenuState(page, narrow, `${what}: the narrow menu`);
      await page.click(menuButton);
      await waitMenuState(page, open, `${what}: the overlay opened`);
    } else {
      await waitMenuState(page, wide, `${what}: the wide menu`);
    }
    errors.assertNone(what);
    await context.close();
  }
});

test("a page the server wrote otherwise is mended where it differs, and the log says where",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await env.browser.newPage({ width: 1280 });
  // The page as an older server might have written it, another header text and class: changed
  // as soon as the document is parsed, before its deferred scripts start the module.
  await context.addInitScript(() => {
    document.addEventListener("readystatechange", () => {
      if (document.readyState !== "interactive") return;
      const header = document.querySelector("#app-pre-render .header");
      header.className = "header old";
      header.firstChild.data = "Orbelunes";
      window.writtenHeader = header;
    });
  });
  const differences = [];
  page.on("console", (message) => {
    if (message.text().startsWith("hydration: ")) differences.push(message.text());
  });
  await page.goto(env.site.url + "/");
  await waitLive(page);
  assert.deepEqual(differences, ["hydration: div[0]/div[0]: attribute class; written",
                                 "hydration: div[0]/div[0]/#text[0]: text; written"]);
  const header = await page.evaluate(() => {
    const shown = document.querySelector("#app-pre-render .header");
    return { kept: shown === window.writtenHeader, html: shown.outerHTML };
  });
  assert.deepEqual(header, { kept: true, html: '<div class="header">Orbelune</div>' });
  await waitMenuState(page, wide, "the menu goes on as on any page");
  errors.assertNone("the mended page");
  await context.close();
});
