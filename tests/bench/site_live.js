#!/usr/bin/env node
// Time to live of the site's "/": from DOMContentLoaded to the moment the runtime has taken over
// the page (the loader is hidden then), in Debian's Chromium against the real server on loopback.
// Cold: every load in a fresh context, nothing cached. Warm: the same page loaded again in one
// context, with the module and its compiled code in the browser's caches.
import { launchBrowser } from "../e2e/lib/browser.js";
import { startSite } from "../e2e/lib/site.js";
import { chromiumFound, median } from "./chromium_bench.js";

const loads = Number(process.env.SITE_LIVE_LOADS || 7);

// Runs in the page before its scripts: notes when the loader goes out of sight.
function watchLoader() {
  const seen = () => {
    const loader = document.getElementById("app-wasm-loader");
    if (loader && loader.style.display === "none" && window.benchLiveAt === undefined) {
      window.benchLiveAt = performance.now();
    }
  };
  new MutationObserver(seen).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
}

async function liveAfterContentLoaded(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.benchLiveAt !== undefined);
  return page.evaluate(() => window.benchLiveAt - performance.getEntriesByType("navigation")[0].domContentLoadedEventStart);
}

async function main() {
  if (!chromiumFound()) return;
  const site = await startSite();
  const browser = await launchBrowser();
  const cold = [];
  const warm = [];
  try {
    for (let i = 0; i < loads; i++) {
      const { context, page } = await browser.newPage();
      await context.addInitScript(watchLoader);
      cold.push(await liveAfterContentLoaded(page, site.url + "/"));
      // Two loads more fill the caches (the compiled module is kept from the second on).
      await liveAfterContentLoaded(page, site.url + "/");
      warm.push(await liveAfterContentLoaded(page, site.url + "/"));
      await context.close();
    }
  } finally {
    await browser.close();
    await site.dispose();
  }
  const ms = (values) => `${median(values).toFixed(1)} ms`;
  console.log(`"/" live after DOMContentLoaded, median of ${loads}: cold ${ms(cold)}, warm ${ms(warm)} ` +
              "(goal 30 ms or less each)");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
