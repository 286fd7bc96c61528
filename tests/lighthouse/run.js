// Lighthouse on every route of the real site, as a first visit: a fresh profile each run, no
// worker installed yet. Prints the four category scores per route, the median of a few runs,
// with the layout shift that the first visit suffers and the main thread's time in style and
// layout (what the style sheets cost) beside them.
//   node tests/lighthouse/run.js [route ...]      (RUNS=n for another number of runs)
import { launch } from "chrome-launcher";
import lighthouse from "lighthouse";
import { chromiumArgs, findChromium, workerResources } from "../e2e/lib/browser.js";
import { startSite } from "../e2e/lib/site.js";
import { startSongServer } from "../e2e/lib/songs.js";

const routes = process.argv.length > 2
  ? process.argv.slice(2)
  : ["/", "/about", "/galaxies", "/undertale", "/blog", "/music"];
const runs = Number(process.env.RUNS ?? 3);
const categories = ["performance", "accessibility", "best-practices", "seo"];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function audit(url, flags) {
  // A browser per run: nothing of one run's cache or worker reaches the next.
  const chrome = await launch({
    chromePath: process.env.CHROME_PATH ?? findChromium(),
    chromeFlags: ["--headless=new", "--no-sandbox", ...flags],
  });
  try {
    const result = await lighthouse(url, { port: chrome.port, output: "json", logLevel: "error" });
    const { categories: scored, audits } = result.lhr;
    return {
      scores: categories.map((name) => Math.round((scored[name]?.score ?? 0) * 100)),
      cls: audits["cumulative-layout-shift"]?.numericValue ?? NaN,
      styleMs: audits["mainthread-work-breakdown"]?.details?.items
          ?.find((item) => item.group === "styleLayout")?.duration ?? NaN,
    };
  } finally {
    await chrome.kill();
  }
}

const site = await startSite();
let songs;
try {
  const listed = await workerResources(site.url);
  songs = await startSongServer({ hosts: listed.hosts });
  const flags = chromiumArgs({ songs, hosts: listed.hosts });
  console.log(`route        perf  a11y  best   seo    CLS  style ms  (median of ${runs})`);
  for (const route of routes) {
    const results = [];
    for (let i = 0; i < runs; i++) results.push(await audit(new URL(route, site.url).href, flags));
    const scores = categories.map((_, c) => median(results.map((r) => r.scores[c])));
    const cls = median(results.map((r) => r.cls));
    const styleMs = median(results.map((r) => r.styleMs));
    console.log(route.padEnd(12) + scores.map((s) => String(s).padStart(5)).join(" ") +
                cls.toFixed(3).padStart(7) + styleMs.toFixed(0).padStart(10));
  }
} finally {
  await songs?.close();
  await site.dispose();
}
