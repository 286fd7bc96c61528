// The page as `make dev` serves it (ORBELUNE_DEV=true): it keeps no offline worker, so a
// reload always reaches the server, and a restart of the server with a new version reloads the
// open page at once instead of offering the update. The edit loop's status, written by the
// loop's own functions (scripts/dev-status.sh), swaps a saved style sheet in without a reload
// and shows a failed build's first error over the page until the next good build; a release
// visitor's page holds none of that code. An app's server follows the loop the same way when
// its environment names the status file (PWA_DEV_STATUS, as `make dev APP=...` runs it).
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { appendFileSync, cpSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser, waitLive } from "./lib/browser.js";
import { freePort, makeTempDir, removeTempDir, repoRoot, ServerProcess } from "./lib/process.js";
import { startSite } from "./lib/site.js";
import { startSiteWithout } from "./lib/trimmed_site.js";

const statusDir = makeTempDir("orbelune-dev-status-");
const statusFile = path.join(statusDir, "status");
const env = { site: null, browser: null };
before(async () => {
  // A copy of the static folder, so that its style sheet can be saved as a developer would.
  env.site = await startSiteWithout([], { env: { ORBELUNE_DEV: "true", ORBELUNE_DEV_STATUS: statusFile } });
  env.browser = await launchBrowser();
});
after(async () => {
  await env.browser?.close();
  await env.site?.dispose();
  removeTempDir(statusDir);
});

// One step of the edit loop's status, as scripts/dev takes it.
function loopSays(step, ...args) {
  execFileSync("bash", ["-c", `source scripts/dev-status.sh; dev_status_file="$1"; shift; "$@"`, "bash", statusFile, step, ...args],
               { cwd: repoRoot });
}

test("a new version of the server reloads the open page itself", { timeout: 60000 }, async () => {
  const { context, page, errors } = await env.browser.newPage({ serviceWorkers: "allow" });
  await page.goto(`${env.site.url}/about`);
  await waitLive(page);
  const firstVersion = await env.site.version();
  assert.equal(await page.evaluate(() => window.pwa.version), firstVersion);
  // The loader registers its worker before the module starts, so by now one would be there.
  assert.deepEqual(await page.evaluate(() =>
    navigator.serviceWorker.getRegistrations().then((list) => list.length)), 0,
    "no offline worker while developing");

  await page.evaluate(() => { window.__marker = 1; });
  await env.site.restart();
  const secondVersion = await env.site.version();
  await page.waitForFunction((version) => !window.__marker && window.pwa?.version === version,
                             secondVersion, { polling: 50 });
  await waitLive(page);
  assert.equal(new URL(page.url()).pathname, "/about", "the reload stays on the page");
  assert.equal(await page.locator(".update-div").count(), 0, "no notice to click");

  // An unchanged server is asked again and again without the page reloading.
  await page.evaluate(() => { window.__marker = 2; });
  const asksStatus = (request) => new URL(request.url()).pathname === "/app-dev-status";
  await page.waitForRequest(asksStatus);
  await page.waitForRequest(asksStatus);
  assert.equal(await page.evaluate(() => window.__marker), 2, "the same version keeps the page");
  // While the server restarts, the asking fails, and Chromium says so in the console.
  const restarting = /^console: Failed to load resource: net::ERR_CONNECTION_REFUSED \(.*\/app-dev-status:0\)$/;
  errors.list.splice(0, errors.list.length, ...errors.list.filter((line) => !restarting.test(line)));
  errors.assertNone("the page while developing");
  await context.close();
});

test("a saved style sheet is swapped into the open page, which keeps its state", { timeout: 60000 }, async (t) => {
  loopSays("write_dev_status", "0", "");
  const { context, page, errors } = await env.browser.newPage();
  await page.goto(`${env.site.url}/`);
  await waitLive(page);
  await page.evaluate(() => { window.__marker = "kept"; });
  const typed = page.locator("input").first();
  await typed.fill("typed before the save");
  const probe = () => page.evaluate(() =>
    getComputedStyle(document.documentElement).getPropertyValue("--dev-loop-probe").trim());
  assert.equal(await probe(), "");

  const savedAt = Date.now();
  appendFileSync(path.join(env.site.dir, "web/static/style.css"), "\n:root { --dev-loop-probe: saved; }\n");
  loopSays("dev_styles_saved");
  await page.waitForFunction(() =>
    getComputedStyle(document.documentElement).getPropertyValue("--dev-loop-probe").trim() === "saved",
                             null, { polling: 10 });
  t.diagnostic(`style sheet: ${Date.now() - savedAt} ms from the loop's word to the page's new style`);
  assert.equal(await page.evaluate(() => window.__marker), "kept", "no reload");
  assert.equal(await typed.inputValue(), "typed before the save");
  assert.equal(await page.locator('link[rel="stylesheet"][href*="/web/static/style.css"]').count(), 1,
               "the old sheet goes once the new one is in");
  errors.assertNone("the page after the swap");
  await context.close();
});

test("a failed build's first error shows over the open page until the next good build", { timeout: 60000 }, async (t) => {
  loopSays("write_dev_status", "0", "");
  const { context, page, errors } = await env.browser.newPage();
  await page.goto(`${env.site.url}/about`);
  await waitLive(page);
  await page.evaluate(() => { window.__marker = "kept"; });

  // A real compiler's words, as the loop keeps them.
  const source = path.join(statusDir, "broken.cpp");
  writeFileSync(source, "int answer() { return undeclared_name; }\nint other() { return also_missing; }\n");
  const compiled = spawnSync("g++", ["-c", source, "-o", "/dev/null"], { encoding: "utf8" });
  assert.notEqual(compiled.status, 0);
  const log = path.join(statusDir, "build.log");
  writeFileSync(log, `[ 50%] Building CXX object broken.cpp.o\n${compiled.stderr}gmake[2]: *** [broken.cpp.o] Error 1\n`);

  const failedAt = Date.now();
  loopSays("dev_build_failed", log);
  const overlay = page.locator("#pwa-dev-build-error");
  await overlay.waitFor({ state: "visible" });
  t.diagnostic(`failed build: ${Date.now() - failedAt} ms from the loop's word to the overlay`);
  const shown = await overlay.innerText();
  assert.match(shown, /broken\.cpp:1:\d+: error: .undeclared_name. was not declared/);
  assert.doesNotMatch(shown, /also_missing/, "the first error only");
  assert.doesNotMatch(shown, /gmake|50%/);

  loopSays("dev_build_passed");
  await overlay.waitFor({ state: "detached" });
  assert.equal(await page.evaluate(() => window.__marker), "kept");
  errors.assertNone("the page while its build failed");
  await context.close();
});

test("a release visitor's page holds none of the edit loop's code", async () => {
  const release = await startSite({ api: false });
  try {
    const loader = await (await fetch(`${release.url}/app.js`)).text();
    for (const devOnly of ["app-dev-status", "swapStyleSheets", "pwa-dev-build-error"]) {
      assert.ok(!loader.includes(devOnly), devOnly);
    }
    const status = await fetch(`${release.url}/app-dev-status`);
    await status.arrayBuffer();
    assert.equal(status.status, 404);
    assert.ok((await (await fetch(`${env.site.url}/app.js`)).text()).includes("app-dev-status"),
              "the check would see the code");
  } finally {
    await release.dispose();
  }
});

test("an app's server in the loop's mode reloads its open page when restarted and swaps its own style sheet",
     { timeout: 60000 }, async () => {
  loopSays("write_dev_status", "0", "");
  // The hello example, from a copy of its static folder (module included) so that its style
  // sheet can be saved.
  const dir = makeTempDir("orbelune-dev-app-");
  cpSync(path.join(repoRoot, "examples/hello/web"), path.join(dir, "web"), { recursive: true });
  const port = await freePort();
  const app = new ServerProcess({ program: "build/native/examples/hello/hello", cwd: dir, port,
                                  env: { HELLO_ADDRESS: `127.0.0.1:${port}`, PWA_DEV_STATUS: statusFile } });
  await app.start();
  try {
    const { context, page, errors } = await env.browser.newPage();
    await page.goto(`${app.url}/about`);
    await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
    await page.evaluate(() => { window.__marker = "kept"; });
    const probe = () => page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue("--dev-loop-probe").trim());
    appendFileSync(path.join(dir, "web/hello.css"), "\n:root { --dev-loop-probe: saved; }\n");
    loopSays("dev_styles_saved");
    await page.waitForFunction(() =>
      getComputedStyle(document.documentElement).getPropertyValue("--dev-loop-probe").trim() === "saved",
                               null, { polling: 10 });
    assert.equal(await page.evaluate(() => window.__marker), "kept", "no reload for a style sheet");

    const firstVersion = await page.evaluate(() => window.pwa.version);
    await app.stop();
    await app.start();
    await page.waitForFunction((version) => !window.__marker && window.pwa?.version &&
                                            window.pwa.version !== version,
                               firstVersion, { polling: 50 });
    await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
    assert.equal(new URL(page.url()).pathname, "/about", "the reload stays on the page");
    assert.equal(await probe(), "saved");
    const restarting = /^console: Failed to load resource: net::ERR_CONNECTION_REFUSED \(.*\/app-dev-status:0\)$/;
    errors.list.splice(0, errors.list.length, ...errors.list.filter((line) => !restarting.test(line)));
    errors.assertNone("the app while developing");
    await context.close();
  } finally {
    await app.stop();
    removeTempDir(dir);
  }
});

test("an app's server outside the loop follows none of it", async () => {
  const dir = makeTempDir("orbelune-app-release-");
  cpSync(path.join(repoRoot, "examples/hello/web"), path.join(dir, "web"), { recursive: true });
  const port = await freePort();
  const app = new ServerProcess({ program: "build/native/examples/hello/hello", cwd: dir, port,
                                  env: { HELLO_ADDRESS: `127.0.0.1:${port}`, PWA_DEV_STATUS: "" } });
  await app.start();
  try {
    const status = await fetch(`${app.url}/app-dev-status`);
    await status.arrayBuffer();
    assert.equal(status.status, 404);
    assert.ok(!(await (await fetch(`${app.url}/app.js`)).text()).includes("app-dev-status"));
  } finally {
    await app.stop();
    removeTempDir(dir);
  }
});
