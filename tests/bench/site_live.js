#!/usr/bin/env node
// Time to live of the site's "/": from DOMContentLoaded to the moment the runtime has taken over
// the page (the loader is hidden then), in Debian's Chromium against the real server on loopback;
// 0 when the page went live before DOMContentLoaded (the module compiled while the page was read).
// Beside it, the same moment from the start of the navigation, which is what a visitor waits.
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

// [ms after DOMContentLoaded, ms after the navigation's start]
async function timesToLive(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.benchLiveAt !== undefined);
  return page.evaluate(() => [
    Math.max(0, window.benchLiveAt - performance.getEntriesByType("navigation")[0].domContentLoadedEventStart),
    window.benchLiveAt,
  ]);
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
      cold.push(await timesToLive(page, site.url + "/"));
      // Two loads more fill the caches (the compiled module is kept from the second on).
      await timesToLive(page, site.url + "/");
      warm.push(await timesToLive(page, site.url + "/"));
      await context.close();
    }
  } finally {
    await browser.close();
    await site.dispose();
  }
  const ms = (times, which) => `${median(times.map((time) => time[which])).toFixed(1)} ms`;
  console.log(`"/" live after DOMContentLoaded, median of ${loads}: cold ${ms(cold, 0)}, warm ${ms(warm, 0)} ` +
              "(goal 30 ms or less each)");
  console.log(`"/" live after the navigation's start: cold ${ms(cold, 1)}, warm ${ms(warm, 1)}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
