// How long `make dev` takes from a saved change to the open page reloaded and live again, and
// that a save that does not compile leaves the page and the server as they were. Run by hand
// (`node tests/bench/dev_reload.js [rounds]`, both builds there): it edits src/pages/about_page.cpp
// and puts it back, and ends by putting the release browser build back in web/.
// With --new-app it times an app's loop instead, in a fresh clone of the repository's last
// commit (./new_app_loop.js).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { appendFileSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { launchBrowser, waitLive } from "../e2e/lib/browser.js";
import { freePort, makeTempDir, pollUntil, repoRoot } from "../e2e/lib/process.js";

const newApp = process.argv.includes("--new-app");
const rounds = Number(process.argv.slice(2).find((word) => !word.startsWith("--")) ?? 5);
if (newApp) {
  const { benchNewAppLoop } = await import("./new_app_loop.js");
  await benchNewAppLoop(rounds);
  process.exit(0);
}
const pageSource = path.join(repoRoot, "src/pages/about_page.cpp");
const webFile = path.join(repoRoot, "web/dev-reload-bench.txt");
const original = readFileSync(pageSource, "utf8");
const restore = () => {
  writeFileSync(pageSource, original);
  rmSync(webFile, { force: true });
};
process.on("exit", restore);

const dir = makeTempDir("orbelune-dev-bench-");
const [sitePort, apiPort] = [await freePort(), await freePort()];
const siteUrl = `http://127.0.0.1:${sitePort}`;
let output = "";
const dev = spawn(path.join(repoRoot, "scripts/dev"), [], {
  detached: true,
  stdio: ["ignore", "pipe", "pipe"],
  env: { ...process.env, ORBELUNE_ADDRESS: `127.0.0.1:${sitePort}`,
         ORBELUNE_API_ADDRESS: `127.0.0.1:${apiPort}`, ORBELUNE_API_DB: path.join(dir, "api.db") },
});
for (const stream of [dev.stdout, dev.stderr]) stream.on("data", (chunk) => { output += chunk; });
const stopDev = () => { try { process.kill(-dev.pid, "SIGTERM"); } catch {} };
process.on("exit", stopDev);

const version = async () => {
  const response = await fetch(`${siteUrl}/app.css`, { method: "HEAD" });
  return response.headers.get("etag");
};

const browser = await launchBrowser();
try {
  await pollUntil(() => version().then(Boolean), { timeoutMs: 600000, intervalMs: 200,
                                                   what: "make dev to serve" });
  const { page } = await browser.newPage({ serviceWorkers: "allow" });
  await page.goto(`${siteUrl}/about`);
  await waitLive(page);

  // From the save to the reloaded page drawn by the new module.
  const timeSave = async (save) => {
    await page.evaluate(() => { window.__marker = 1; });
    const start = performance.now();
    save();
    await page.waitForFunction(() => !window.__marker && window.pwa, null,
                               { polling: 20, timeout: 120000 });
    await waitLive(page);
    return performance.now() - start;
  };

  const times = [];
  for (let round = 0; round < rounds; round++) {
    times.push(await timeSave(() => appendFileSync(pageSource, `\n// edit ${round}\n`)));
  }
  const webTime = await timeSave(() => writeFileSync(webFile, "a saved change\n"));

  const before = await version();
  const reported = output.length;
  await page.evaluate(() => { window.__marker = 1; });
  appendFileSync(pageSource, "\nthis does not compile\n");
  await pollUntil(() => output.slice(reported).includes("kept the running server"),
                  { timeoutMs: 120000, what: "the failed build to be reported" });
  assert.match(output.slice(reported), /about_page\.cpp:\d+:\d+: error/, "the error is shown");
  assert.equal(await version(), before, "the last good server still serves");
  assert.equal(await page.evaluate(() => window.__marker), 1, "the open page stays");

  const sorted = [...times].sort((a, b) => a - b);
  const seconds = (ms) => (ms / 1000).toFixed(1);
  console.log(`a saved change to a page's source, ${rounds} rounds: median ${
    seconds(sorted[Math.floor(rounds / 2)])} s, min ${seconds(sorted[0])} s, max ${
    seconds(sorted[rounds - 1])} s`);
  console.log(`a saved change under web/: ${seconds(webTime)} s`);
  console.log("a save that does not compile: error shown, server and page kept");
} finally {
  await browser.close();
  restore();
  stopDev();
  // The loop served its quick browser build from web/; the release one goes back.
  execFileSync("cmake", ["--build", "--preset", "browser", "--", "--no-print-directory"],
               { cwd: repoRoot, stdio: "ignore", env: { ...process.env, NODE_PATH: "/usr/share/nodejs" } });
}
