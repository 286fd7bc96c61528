// The table benchmark's two apps in Chromium: the framework's, whose DOM writes reach the page
// through the edit buffer, must show exactly what the plain-JavaScript one shows after every
// button and row link (both draw the same labels from the same seed).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchBrowser } from "./lib/browser.js";
import { serveTableBench } from "./lib/table_bench_server.js";

let server;
let browser;

before(async () => {
  server = await serveTableBench();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Each row as its id, label, class ("" whether the attribute is absent or empty) and the shape
// of its cells.
function rows(page) {
  return page.evaluate(() => [...document.querySelectorAll("#tbody > tr")].map((tr) => [
    tr.children[0].textContent,
    tr.querySelector("td.col-md-4 > a").textContent,
    tr.className,
    [...tr.children].map((td) => td.className).join(","),
    tr.querySelectorAll("td.col-md-1 > a > span.glyphicon.glyphicon-remove").length,
  ]));
}

const steps = [
  ["#run"],
  ["#update"],
  ["#tbody > tr:nth-child(3) > td:nth-child(2) > a", "select the third row"],
  ["#swaprows"],
  ["#tbody > tr:nth-child(2) > td:nth-child(3) > a", "remove the second row"],
  ["#tbody > tr:nth-child(3) > td:nth-child(3) > a", "remove the selected row"],
  ["#add"],
  ["#tbody > tr:nth-child(1500) > td:nth-child(2) > a", "select an appended row"],
  ["#swaprows"],
  ["#run"],
  ["#clear"],
  ["#runlots"],
  ["#clear"],
];

test("the framework's table app shows what the plain one shows, step by step",
     { timeout: 120000 }, async () => {
  const pages = [];
  for (const path of ["/index.html", "/plain-js/index.html"]) {
    const opened = await browser.newPage();
    await opened.page.goto(server.url + path);
    await opened.page.locator("#run").waitFor();
    pages.push(opened);
  }
  for (const [selector, what = selector] of steps) {
    for (const { page } of pages) await page.locator(selector).click();
    const [ours, plain] = await Promise.all(pages.map(({ page }) => rows(page)));
    assert.deepEqual(ours, plain, `after ${what}`);
  }
  assert.deepEqual(await pages[0].page.evaluate(() =>
    [...document.querySelectorAll(".jumbotron button")].map((b) => b.id)),
    ["run", "runlots", "add", "update", "clear", "swaprows"]);
  for (const { errors } of pages) errors.assertNone("a table page");
});
