#!/usr/bin/env node
// The table benchmark in Chromium: the framework's app against the plain-JavaScript one, both
// served as static files from build/table-bench/ on loopback. Each of the nine operations is
// timed from just before the click to the next frame after the DOM shows its result; each
// measurement loads the page afresh, and the two apps take turns within every run (which goes
// first alternates too), so that neither gets a warmer browser or a quieter machine.
import { readFileSync, existsSync } from "node:fs";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { launchBrowser } from "../../e2e/lib/browser.js";
import { serveTableBench, tableBenchFolder as folder } from "../../e2e/lib/table_bench_server.js";
import { scriptTime, traceCategories } from "./script_time.js";
import { chromiumFound, median, timedStep } from "../chromium_bench.js";

const runs = Number(process.env.TABLE_BENCH_RUNS || 10);

const appFiles = ["table-bench.wasm", "table-bench.js", "index.html"];
const apps = [
  { name: "pwa", path: "/index.html", folder, files: appFiles },
  { name: "plain JS", path: "/plain-js/index.html", folder, files: ["plain-js/main.js", "plain-js/index.html"] },
];
// Another build of the framework's app (TABLE_BENCH_BASELINE: a folder as build/table-bench/, the
// build of the main branch, say) runs as a third app in the same turns, so that a change is read
// against what it changes inside one run.
const baseline = process.env.TABLE_BENCH_BASELINE;
if (baseline) {
  apps.push({ name: "baseline", path: "/baseline/index.html", folder: path.resolve(baseline), files: appFiles });
}

// Each operation: its weight in the standard harness's weighted geometric mean (its published
// weights, which count the noisy select and swap less), what is done before the clock starts, the
// element clicked, the DOM's state that says it is done, and the CPU slowdown the standard harness measures it under (Chromium's
// CPU throttling, for the timed click alone: the operations that take a few milliseconds on a
// fast machine are read as a slow phone would run them, where a framework's own cost shows). What comes first includes five untimed rounds of the operation
// itself, as the standard harness does: timed clicks then measure code that both the JavaScript
// and the WebAssembly engine have compiled with their optimizing tiers, not first calls.
const warmups = 5;
const rowCount = (n) => `document.querySelectorAll("#tbody > tr").length === ${n}`;
const cell = (row, column) =>
  `document.querySelector("#tbody > tr:nth-child(${row}) > td:nth-child(${column})")`;
const labelLink = (row) => `#tbody > tr:nth-child(${row}) > td:nth-child(2) > a`;
const removeLink = (row) => `#tbody > tr:nth-child(${row}) > td:nth-child(3) > a`;
const selected = (row) => `document.querySelector("#tbody > tr:nth-child(${row})").className === "danger"`;
const repeat = (count, steps) => Array.from({ length: count }, () => steps).flat();
const run = ["#run", rowCount(1000)];
const clear = ["#clear", rowCount(0)];
let operations = [
  { name: "create 1,000 rows", weight: 0.64280248137063, setup: repeat(warmups, [run, clear]), click: "#run",
    done: rowCount(1000) },
  { name: "replace all rows", weight: 0.5607178150466176, setup: repeat(warmups + 1, [run]), click: "#run",
    done: `${cell(1, 1)}.textContent === "${(warmups + 1) * 1000 + 1}"` },
  { name: "partial update", weight: 0.5643800750716564, setup: [run, ...repeat(warmups, [["#update", "true"]])],
    click: "#update", slowdown: 4, done: `${cell(991, 2)}.textContent.endsWith("${" !!!".repeat(warmups + 1)}")` },
  { name: "select row", weight: 0.1925635870170522,
    setup: [run, ...Array.from({ length: warmups }, (_, i) => [labelLink(5 + i), selected(5 + i)])],
    click: labelLink(2), done: selected(2), slowdown: 4 },
  // An even number of rounds leaves the rows as they were.
  { name: "swap rows", weight: 0.13200612879341714, setup: [run, ...repeat(warmups - 1, [["#swaprows", "true"]])],
    click: "#swaprows", slowdown: 4,
    done: `${cell(2, 1)}.textContent === "999" && ${cell(999, 1)}.textContent === "2"` },
  { name: "remove row", weight: 0.5277091212292658, setup: [run, ...repeat(warmups, [[removeLink(10), "true"]])],
    click: removeLink(2), slowdown: 2,
    done: `${rowCount(1000 - warmups - 1)} && ${cell(2, 1)}.textContent === "3"` },
  { name: "create 10,000 rows", weight: 0.5644449600965534, setup: repeat(warmups, [run, clear]), click: "#runlots",
    done: rowCount(10000) },
  { name: "append 1,000 rows", weight: 0.5508359820582848, setup: [...repeat(warmups, [run, ["#add", rowCount(2000)]]), run],
    click: "#add", done: rowCount(2000) },
  { name: "clear rows", weight: 0.4225836631419211, setup: [...repeat(warmups, [run, clear]), run], click: "#clear",
    done: rowCount(0), slowdown: 4 },
];

// TABLE_BENCH_OPERATIONS narrows the run to the operations whose names hold one of its
// comma-separated words ("select,swap,remove"); the geometric means are then of those alone.
const allOperations = operations;
if (process.env.TABLE_BENCH_OPERATIONS) {
  const words = process.env.TABLE_BENCH_OPERATIONS.split(",").map((w) => w.trim()).filter(Boolean);
  operations = allOperations.filter((o) => words.some((w) => o.name.includes(w)));
  if (!operations.length) throw new Error(`TABLE_BENCH_OPERATIONS: no operation matches ${words.join(", ")}`);
}

// Clicks, waits until `done` holds, then until the frame after it has been drawn, and gives the
// time since just before the click.
function timedClick(page, [selector, done]) {
  return page.evaluate(timedStep, { selector, done, frameAfter: true });
}

// The timed click again, traced: the milliseconds of script inside its window. Tracing slows the
// page down a little, so the totals come from the runs that are not traced.
async function tracedClick(browser, page, step) {
  await browser.startTracing(page, { categories: traceCategories });
  await timedClick(page, step);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  return scriptTime(trace);
}

// Slows the page's CPU down `rate` times until unthrottle, when the operation asks for it.
async function throttle(page, rate) {
  if (!rate) return null;
  const session = await page.context().newCDPSession(page);
  await session.send("Emulation.setCPUThrottlingRate", { rate });
  return session;
}

async function unthrottle(session) {
  if (!session) return;
  await session.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  await session.detach();
}

async function load(page, base, app) {
  await page.goto(base + app.path);
  // Live: the app's buttons are on the page and answer.
  return page.evaluate(async () => {
    while (!document.getElementById("run")) await new Promise((r) => requestAnimationFrame(r));
    return performance.now();
  });
}

function gzipSize(app) {
  return app.files.reduce((sum, file) => sum + gzipSync(readFileSync(path.join(app.folder, file)), { level: 9 }).length, 0);
}

async function main() {
  if (!existsSync(path.join(folder, "table-bench.wasm"))) {
    console.log("skipped: build/table-bench is missing (run 'make browser')");
    return;
  }
  if (!chromiumFound()) return;
  if (baseline && !existsSync(path.join(baseline, "table-bench.wasm"))) {
    throw new Error(`TABLE_BENCH_BASELINE: ${baseline} holds no table-bench.wasm`);
  }
  const server = await serveTableBench({ baseline });
  const base = server.url;
  const browser = await launchBrowser();
  const times = apps.map(() => operations.map(() => []));
  const scripts = apps.map(() => operations.map(() => []));
  const live = apps.map(() => []);
  try {
    const pages = [];
    for (const _ of apps) {
      pages.push(await browser.newPage({ width: 1280, height: 800 }));
    }
    for (let run = 0; run < runs; run++) {
      for (const [index, operation] of operations.entries()) {
        // Each app goes first in turn.
        const order = apps.map((_, i) => (i + run + index) % apps.length);
        for (const which of order) {
          const { page } = pages[which];
          const ttl = await load(page, base, apps[which]);
          if (index === 0) live[which].push(ttl);
          for (const step of operation.setup) await timedClick(page, step);
          const step = [operation.click, operation.done];
          const cpu = await throttle(page, operation.slowdown);
          // Runs take turns: one measures the total, the next the script time.
          if (run % 2 === 0) {
            times[which][index].push(await timedClick(page, step));
          } else {
            scripts[which][index].push(await tracedClick(browser.browser, page, step));
          }
          await unthrottle(cpu);
        }
      }
    }
    for (const { errors } of pages) errors.assertNone("a benchmark page");
  } finally {
    await browser.close();
    await server.close();
  }

  const pad = (text, width) => String(text).padEnd(width);
  const num = (value, width) => value.toFixed(2).padStart(width);
  // Unweighted, every operation counts the same; weighted as the standard harness weighs them:
  // exp(sum(w * ln r) / sum(w)).
  const geomean = (ratios, weights = ratios.map(() => 1)) => {
    const sum = (values) => values.reduce((a, b) => a + b, 0);
    return Math.exp(sum(ratios.map((r, i) => weights[i] * Math.log(r))) / sum(weights));
  };
  const weights = operations.map((o) => o.weight);
  const totalRuns = Math.ceil(runs / 2);
  console.log(`median of ${totalRuns} runs for the totals and of ${runs - totalRuns} traced runs for ` +
              `the script time, after ${warmups} untimed rounds each; total: ms from just before ` +
              "the click to the frame after the result; script: ms of it spent running script; " +
              "the CPU slowed down as the standard harness does: " +
              operations.filter((o) => o.slowdown).map((o) => `${o.name} ${o.slowdown}x`).join(", "));
  // One table per build of the framework's app, each against plain JavaScript (index 1), and
  // the script time of this build over the baseline's when there is one.
  const compare = (ours, against, title) => {
    if (title) console.log(title);
    console.log(`${pad("operation", 22)}${pad(apps[ours].name, 10)}${pad(apps[against].name, 10)}${pad("ratio", 9)}` +
                `${pad("script " + apps[ours].name, 12)}${pad(apps[against].name, 10)}ratio`);
    const ratios = [];
    const scriptRatios = [];
    for (const [index, operation] of operations.entries()) {
      const total = median(times[ours][index]);
      const otherTotal = median(times[against][index]);
      const script = runs > 1 ? median(scripts[ours][index]) : NaN;
      const otherScript = runs > 1 ? median(scripts[against][index]) : NaN;
      ratios.push(total / otherTotal);
      scriptRatios.push(script / otherScript);
      console.log(`${pad(operation.name, 22)}${num(total, 8)}  ${num(otherTotal, 8)}  ${num(total / otherTotal, 5)}    ` +
                  `${num(script, 8)}    ${num(otherScript, 8)}  ${num(script / otherScript, 5)}`);
    }
    return [geomean(ratios), geomean(scriptRatios), geomean(ratios, weights), geomean(scriptRatios, weights)];
  };
  const means = ([total, script, weightedTotal, weightedScript]) =>
    `total ${total.toFixed(2)}, script ${script.toFixed(2)}; weighted: total ` +
    `${weightedTotal.toFixed(2)}, script ${weightedScript.toFixed(2)}`;
  const ours = compare(0, 1, "");
  console.log(`geometric mean of the ${operations.length === allOperations.length ? "" : "listed "}ratios ` +
              `(goals: total 1.10 or less, script 2.00 or less): ${means(ours)}`);
  if (baseline) {
    console.log(`geometric mean of the ratios: ${means(compare(2, 1, `\nthe baseline build (${baseline}) in the same runs:`))}`);
    console.log(`geometric mean of the ratios: ${means(compare(0, 2, "\npwa over the baseline:"))}`);
  }
  for (const [which, app] of apps.entries()) {
    console.log(`${pad(app.name, 10)} gzip -9 ${String(gzipSize(app)).padStart(7)} bytes (${app.files.join(", ")}), ` +
                `time to live ${median(live[which]).toFixed(1)} ms (median)`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
