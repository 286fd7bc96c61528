// Raw HTML as Chromium shows it: the table that the server's writer is held to
// (tests/data/raw_html_shown.json) must be what the browser itself makes of each text, so
// that a server page and the page the app mounts over it show the same.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { launchBrowser } from "./lib/browser.js";

const cases = JSON.parse(
  fs.readFileSync(new URL("../data/raw_html_shown.json", import.meta.url), "utf8"));

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

test("the server's raw HTML table is what Chromium shows", async () => {
  const { context, page, errors } = await browser.newPage();
  await page.setContent("<!doctype html><html><body></body></html>");
  // As the app mounts a raw HTML node: its text without surrounding blanks, when it opens with
  // a tag, parsed as a template's content, of which the first element is kept.
  const shown = await page.evaluate((texts) => texts.map((text) => {
    const root = text.replace(/^[ \t\n\r\f]+|[ \t\n\r\f]+$/g, "");
    if (!/^<[A-Za-z]/.test(root)) return "<div></div>";
    const parsed = document.createElement("template");
    parsed.innerHTML = root;
    return parsed.content.firstElementChild?.outerHTML ?? "<div></div>";
  }), cases.map(([text]) => text));
  assert.deepEqual(shown.map((html, i) => [cases[i][0], html]), cases);
  errors.assertNone();
  await context.close();
});
