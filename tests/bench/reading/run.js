#!/usr/bin/env node
// The reading list's filter box in Chromium, with 1,000 books: the app (examples/reading/, from
// its own server, its books through its endpoint) against a plain-JavaScript page that filters
// the same rows. Each filter step is timed inside the page from just before its input event to
// the task after the frame that paints its rows. The two pages take turns within every run
// (which goes first alternates), each loaded afresh, so that both see the same machine. Runs
// take turns at what they measure: the even ones the total, the odd ones the time spent in
// script inside the same window, from a Chromium trace (tracing slows a page down a little).
import { launchBrowser } from "../../e2e/lib/browser.js";
import { bookCount, startReadingBench } from "../../e2e/lib/reading_bench_server.js";
import { scriptTime, traceCategories } from "../table/script_time.js";
import { chromiumFound, median, timedStep } from "../chromium_bench.js";

const runs = Number(process.env.READING_BENCH_RUNS || 10);
// Untimed rounds of the whole sequence first, so that the timed ones run code both engines have
// compiled with their optimizing tiers; then the timed rounds of each load (one, traced step by
// step, in the runs that read script time).
const warmups = 5;
const timedRounds = 4;
const tracedRounds = 1;
const goal = 1.3;

// One letter, then more, each narrowing the rows; then the box cleared, back to every row.
const narrowing = [["o", 835], ["or", 477], ["orc", 84]];
const widening = ["", bookCount];

// Sets the filter box as a key does and times it until the list shows `rows` rows, painted.
function timedInput(page, [value, rows]) {
  return page.evaluate(timedStep, { selector: "input.filter", typed: value,
                                    done: `document.querySelector("ul.books").childElementCount === ${rows}` });
}

async function load(page, url) {
  await page.goto(url);
  // Live: the app has taken its page over (the loader is hidden), the plain page has its rows.
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  await page.waitForFunction(
      (count) => document.querySelector("ul.books")?.childElementCount === count,
                             bookCount);
}

const sequence = [...narrowing, widening];

// The times of one round's steps, or their script times when `browser` is given to trace them.
async function round(page, browser = null) {
  const times = [];
  for (const step of sequence) {
    if (!browser) {
      times.push(await timedInput(page, step));
      continue;
    }
    await browser.startTracing(page, { categories: traceCategories });
    await timedInput(page, step);
    times.push(scriptTime(JSON.parse((await browser.stopTracing()).toString())));
  }
  return times;
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

async function main() {
  if (!chromiumFound()) return;
  const bench = await startReadingBench();
  if (bench.missing) {
    console.log(`skipped: ${bench.missing}`);
    return;
  }
  const pages = [{ name: "pwa", url: bench.appUrl }, { name: "plain JS", url: bench.plainUrl }];
  // For each page, the samples of each case: totals and script times.
  const samples = { total: pages.map(() => ({ narrowing: [], widening: [] })),
                    script: pages.map(() => ({ narrowing: [], widening: [] })) };
  const browser = await launchBrowser();
  try {
    const opened = [];
    for (const _ of pages) opened.push(await browser.newPage({ width: 1280, height: 800 }));
    for (let run = 0; run < runs; run++) {
      for (const which of pages.map((_, i) => (i + run) % pages.length)) {
        const { page } = opened[which];
        await load(page, pages[which].url);
        for (let i = 0; i < warmups; i++) await round(page);
        const traced = run % 2 === 1;
        const into = samples[traced ? "script" : "total"][which];
        for (let i = 0; i < (traced ? tracedRounds : timedRounds); i++) {
          const times = await round(page, traced ? browser.browser : null);
          into.narrowing.push(...times.slice(0, narrowing.length));
          into.widening.push(times[narrowing.length]);
        }
      }
    }
    for (const { errors } of opened) errors.assertNone("a benchmark page");
  } finally {
    await browser.close();
    await bench.close();
  }

  const num = (value) => value.toFixed(2).padStart(8);
  const totalRuns = Math.ceil(runs / 2);
  console.log(`${bookCount} books; each page loaded ${runs} times, the two taking turns, ` +
              `${warmups} untimed rounds a load; a round types ` +
              narrowing.map(([text, rows]) => `"${text}" (${rows} rows)`).join(", ") +
              ` and clears the box (${bookCount} rows); total: ms from just before the input ` +
              "event to the task after the frame that paints the rows " +
              `(${totalRuns} loads of ${timedRounds} rounds); script: ms of it spent running script ` +
              `(${runs - totalRuns} traced loads of ${tracedRounds} round); the CPU not slowed down`);
  console.log(`${"case".padEnd(30)}${"pwa".padStart(8)}${"plain JS".padStart(10)}${"ratio".padStart(8)}` +
              `${"script pwa".padStart(13)}${"plain JS".padStart(10)}${"ratio".padStart(8)}`);
  let met = true;
  const p95 = (values) => percentile(values, 0.95);
  for (const [name, key] of [["narrowing", "narrowing"], ["widening to all rows", "widening"]]) {
    for (const [statistic, of] of [["median", median], ["p95", p95]]) {
      const [ours, plain] = samples.total.map((page) => of(page[key]));
      const [ourScript, plainScript] = samples.script.map((page) => (page[key].length ? of(page[key]) : NaN));
      const ratio = ours / plain;
      if (ratio > goal) met = false;
      console.log(`${`${name}, ${statistic}`.padEnd(30)}${num(ours)}  ${num(plain)}  ${ratio.toFixed(2).padStart(6)}` +
                  `     ${num(ourScript)}  ${num(plainScript)}  ${(ourScript / plainScript).toFixed(2).padStart(6)}`);
    }
  }
  console.log(`filter box goal (every total ratio ${goal} or less): ${met ? "met" : "NOT met"}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
