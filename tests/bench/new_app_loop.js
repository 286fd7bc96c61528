// The app author's loop from nothing, for `node tests/bench/dev_reload.js --new-app [rounds]`:
// in a fresh clone of the repository's last commit (this machine's packages, none of its
// builds), `scripts/new-app` and then `make dev APP=apps/NAME`'s loop until the app's page is
// live in Chromium, both builds of the framework included; then `rounds` one-line edits of
// the app's C++ until the open page shows them and is live again, as many edits of its style
// sheet until the open page has swapped it in, and a save that does not compile, whose error
// shows over the page while the last good server stays.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { appendFileSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchBrowser } from "../e2e/lib/browser.js";
import { freePort, makeTempDir, pollUntil, repoRoot } from "../e2e/lib/process.js";

const seconds = (ms) => (ms / 1000).toFixed(2);
const load = () => os.loadavg().map((value) => value.toFixed(1)).join(" / ");

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${seconds(sorted[Math.floor(sorted.length / 2)])} s, min ${seconds(sorted[0])} s, ` +
         `max ${seconds(sorted[sorted.length - 1])} s`;
}

export async function benchNewAppLoop(rounds) {
  const clone = makeTempDir("orbelune-new-app-");
  const commit = execFileSync("git", ["rev-parse", "HEAD"], { cwd: repoRoot, encoding: "utf8" }).trim();
  execFileSync("git", ["clone", "--quiet", "--no-checkout", repoRoot, clone]);
  execFileSync("git", ["checkout", "--quiet", commit], { cwd: clone });
  const name = "bench_app";
  const jobs = process.env.JOBS ?? "6";
  console.log(`clean clone of ${commit.slice(0, 12)}, JOBS=${jobs}, ${os.cpus().length} cores, ` +
              `load average ${load()} at the start`);

  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  let output = "";
  const browser = await launchBrowser();
  let dev = null;
  const stopDev = () => { try { process.kill(-dev.pid, "SIGTERM"); } catch {} };
  process.on("exit", stopDev);
  try {
    const started = performance.now();
    execFileSync(path.join(clone, "scripts/new-app"), [name], { cwd: clone, stdio: "ignore" });
    dev = spawn(path.join(clone, "scripts/dev"), [], {
      cwd: clone, detached: true, stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, APP: `apps/${name}`, ORBELUNE_ADDRESS: `127.0.0.1:${port}`, JOBS: jobs },
    });
    for (const stream of [dev.stdout, dev.stderr]) stream.on("data", (chunk) => { output += chunk; });
    await pollUntil(() => {
      if (dev.exitCode !== null) throw Object.assign(new Error("the loop ended"), { fatal: true });
      return output.includes("dev: serving");
    }, { timeoutMs: 900000, intervalMs: 100, what: "the loop to serve the new app" });
    const { page, errors } = await browser.newPage();
    await page.goto(url);
    const live = () => page.locator("#app-wasm-loader").waitFor({ state: "hidden", timeout: 120000 });
    await live();
    const firstPage = performance.now() - started;
    console.log(`new app to its page live in Chromium, both builds included: ${seconds(firstPage)} s ` +
                `(goal 180 s), load average ${load()}`);

    // A one-line change of the button's text, seen in the open page once it is live again.
    const counter = path.join(clone, `apps/${name}/counter.cpp`);
    const original = readFileSync(counter, "utf8");
    const edits = [];
    for (let round = 1; round <= rounds; round++) {
      const text = `Click me (${round})`;
      await page.evaluate(() => { window.__marker = 1; });
      const saved = performance.now();
      writeFileSync(counter, original.replace('"Click me"', JSON.stringify(text)));
      await page.waitForFunction((shown) => !window.__marker &&
                                   document.querySelector(".counter button")?.textContent === shown,
                                 text, { polling: 20, timeout: 120000 });
      await live();
      edits.push(performance.now() - saved);
    }
    console.log(`a one-line .cpp edit to the open page showing it, live: ${summary(edits)} ` +
                `(goal 3.5 s), load average ${load()}`);

    const sheet = path.join(clone, `apps/${name}/web/${name}.css`);
    const styles = [];
    await page.evaluate(() => { window.__marker = "kept"; });
    for (let round = 1; round <= rounds; round++) {
      const saved = performance.now();
      appendFileSync(sheet, `\n:root { --bench-probe: ${round}; }\n`);
      await page.waitForFunction((value) => getComputedStyle(document.documentElement)
                                   .getPropertyValue("--bench-probe").trim() === value,
                                 String(round), { polling: 10, timeout: 30000 });
      styles.push(performance.now() - saved);
    }
    assert.equal(await page.evaluate(() => window.__marker), "kept", "style sheets swap without a reload");
    console.log(`a style sheet edit to the open page's new style: ${summary(styles)} ` +
                `(goal 0.5 s), load average ${load()}`);

    const before = (await fetch(url, { method: "HEAD" })).headers.get("etag");
    appendFileSync(counter, "\nthis does not compile\n");
    const overlay = page.locator("#pwa-dev-build-error");
    await overlay.waitFor({ state: "visible", timeout: 120000 });
    assert.match(await overlay.innerText(), /counter\.cpp:\d+:\d+: error/);
    assert.equal((await fetch(url, { method: "HEAD" })).headers.get("etag"), before,
                 "the last good server still serves");
    assert.equal(await page.evaluate(() => window.__marker), "kept", "the open page stays");
    writeFileSync(counter, original);
    await overlay.waitFor({ state: "detached", timeout: 120000 });
    console.log("a save that does not compile: its error over the page, server and page kept");
    const restarting = /^console: Failed to load resource: net::ERR_CONNECTION_REFUSED \(.*\/app-dev-status:0\)$/;
    errors.list.splice(0, errors.list.length, ...errors.list.filter((line) => !restarting.test(line)));
    errors.assertNone("the new app while developing");
  } catch (error) {
    console.log(output);
    throw error;
  } finally {
    await browser.close();
    stopDev();
  }
}
