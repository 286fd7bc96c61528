#!/usr/bin/env node
// The reading list's filter box in Chromium, with 1,000 books: the app (examples/reading/, from
// its own server, its books through its endpoint) against a plain-JavaScript page that filters
// the same rows. Each filter step is timed inside the page from just before its input event to
// the task after the frame that paints its rows. The two pages take turns within every run
// (which goes first alternates), each loaded afresh, so that both see the same machine.
import { launchBrowser } from "../../e2e/lib/browser.js";
import { bookCount, startReadingBench } from "../../e2e/lib/reading_bench_server.js";
import { chromiumFound, median } from "../chromium_bench.js";

const runs = Number(process.env.READING_BENCH_RUNS || 10);
// Untimed rounds of the whole sequence first, so that the timed ones run code both engines have
// compiled with their optimizing tiers; then the timed rounds of each load.
const warmups = 5;
const timedRounds = 4;
const goal = 1.3;

// One letter, then more, each narrowing the rows; then the box cleared, back to every row.
const narrowing = [["o", 835], ["or", 477], ["orc", 84]];
const widening = ["", bookCount];

// Runs in the page: sets the filter box and sends the input event the browser sends for a key,
// waits until the list shows `rows` rows and the frame that paints them is drawn, and gives the
// milliseconds since just before the event.
async function timedInput([value, rows]) {
  const input = document.querySelector("input.filter");
  const list = () => document.querySelector("ul.books");
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const start = performance.now();
  input.value = value;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  // Rows written during the event are painted by the next frame; rows written in a frame's
  // callback by that frame, in whose callbacks the loop then is.
  if (list().childElementCount === rows) {
    await frame();
  } else {
    while (list().childElementCount !== rows) await frame();
  }
  // The task after the frame: its style, layout and paint are done by then.
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
  return performance.now() - start;
}

async function load(page, url) {
  await page.goto(url);
  // Live: the app has taken its page over (the loader is hidden), the plain page has its rows.
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  await page.waitForFunction((count) => document.querySelector("ul.books")?.childElementCount === count,
                             bookCount);
}

const sequence = [...narrowing, widening];

async function round(page) {
  const times = [];
  for (const step of sequence) times.push(await page.evaluate(timedInput, step));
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
  const narrowed = pages.map(() => []);
  const widened = pages.map(() => []);
  const browser = await launchBrowser();
  try {
    const opened = [];
    for (const _ of pages) opened.push(await browser.newPage({ width: 1280, height: 800 }));
    for (let run = 0; run < runs; run++) {
      for (const which of pages.map((_, i) => (i + run) % pages.length)) {
        const { page } = opened[which];
        await load(page, pages[which].url);
        for (let i = 0; i < warmups; i++) await round(page);
        for (let i = 0; i < timedRounds; i++) {
          const times = await round(page);
          narrowed[which].push(...times.slice(0, narrowing.length));
          widened[which].push(times[narrowing.length]);
        }
      }
    }
    for (const { errors } of opened) errors.assertNone("a benchmark page");
  } finally {
    await browser.close();
    await bench.close();
  }

  const num = (value) => value.toFixed(2).padStart(8);
  console.log(`${bookCount} books; ${runs} loads of each page, taking turns, ${warmups} untimed ` +
              `rounds then ${timedRounds} timed ones each; a round types ` +
              narrowing.map(([text, rows]) => `"${text}" (${rows} rows)`).join(", ") +
              ` and clears the box (${bookCount} rows); ms from just before the input event to ` +
              "the task after the frame that paints the rows; the CPU not slowed down");
  console.log(`${"case".padEnd(30)}${"pwa".padStart(8)}${"plain JS".padStart(10)}${"ratio".padStart(8)}`);
  let met = true;
  for (const [name, samples] of [["narrowing", narrowed], ["widening to all rows", widened]]) {
    for (const [statistic, of] of [["median", median], ["p95", (v) => percentile(v, 0.95)]]) {
      const [ours, plain] = samples.map(of);
      const ratio = ours / plain;
      if (ratio > goal) met = false;
      console.log(`${`${name}, ${statistic}`.padEnd(30)}${num(ours)}  ${num(plain)}  ${ratio.toFixed(2).padStart(6)}`);
    }
  }
  console.log(`filter box goal (every ratio ${goal} or less): ${met ? "met" : "NOT met"}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
