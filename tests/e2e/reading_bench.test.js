// The filter benchmark's two pages in Chromium: the reading list from its own server with its
// 1,000 books and the plain-JavaScript page beside it must show the same rows, in the same order
// and markup, at first and after every filter the benchmark types, so that it never times an
// empty list or a different one.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchBrowser } from "./lib/browser.js";
import { bookCount, startReadingBench } from "./lib/reading_bench_server.js";

let bench;
let browser;

before(async () => {
  bench = await startReadingBench();
  if (bench.missing) throw new Error(bench.missing);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await bench?.close?.();
});

// The app is live once its loader is hidden (the plain page has none) and a page has its rows.
const live = async (page) => {
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  await page.waitForFunction(
      (count) => document.querySelector("ul.books")?.childElementCount === count,
                             bookCount);
};
const rows = (page) => page.locator("ul.books").evaluate((list) => list.innerHTML);

test("both pages show the same 1,000 rows, and the same rows after each filter and its clearing",
     { timeout: 120000 }, async () => {
  const pages = [];
  for (const url of [bench.appUrl, bench.plainUrl]) {
    const opened = await browser.newPage();
    await opened.page.goto(url);
    await live(opened.page);
    pages.push(opened);
  }
  const [app, plain] = pages.map(({ page }) => page);
  assert.equal(await rows(app), await rows(plain), "the first rows");
  // Typed as a visitor types, so that the app is seen answering a real key.
  for (const [text, count] of [["o", 835], ["or", 477], ["orC", 84], ["", bookCount]]) {
    for (const page of [app, plain]) await page.locator("input.filter").fill(text);
    for (const page of [app, plain]) {
      await page.waitForFunction(
          (n) => document.querySelector("ul.books").childElementCount === n, count);
    }
    assert.equal(await rows(app), await rows(plain), `the rows for "${text}"`);
  }
  for (const { errors } of pages) errors.assertNone("a benchmark page");
});
