// With scripting off, the page the server drew is what a visitor reads: nothing is left to
// take the loading layer away, so the shell's own style sheet never shows it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { defaultTimeoutMs, launchBrowser } from "./lib/browser.js";
import { startSite } from "./lib/site.js";

let site;
let browser;

before(async () => {
  site = await startSite({ api: false });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.dispose();
});

for (const path of ["/", "/about", "/music"]) {
  test(`without JavaScript ${path} shows its text, not the loading layer`, async () => {
    const context = await browser.browser.newContext({ javaScriptEnabled: false });
    context.setDefaultTimeout(defaultTimeoutMs);
    try {
      const page = await context.newPage();
      await page.goto(site.url + path);
      await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
      const main = page.locator("#app-pre-render .main");
      assert.ok(await main.isVisible(), "the drawn page is there");
      // A trial click fails when another element would take it: nothing lies over the page.
      await main.click({ trial: true, timeout: 5000 });
      assert.notEqual((await main.innerText()).trim(), "");
    } finally {
      await context.close();
    }
  });
}
