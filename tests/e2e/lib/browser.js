// Debian's Chromium driven through playwright-core; no browser of Playwright's own is used.
import assert from "node:assert/strict";
import { accessSync, constants, mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { assertHostName } from "./hosts.js";

export const artifactsDir = fileURLToPath(new URL("../artifacts/", import.meta.url));

// Waits in these tests are bounded by conditions, so a slow machine only makes them slower.
export const defaultTimeoutMs = 30000;

export function findChromium() {
  const candidates = process.env.CHROMIUM
    ? [process.env.CHROMIUM]
    : (process.env.PATH ?? "").split(path.delimiter).filter(Boolean).flatMap(
          (dir) => ["chromium", "chromium-browser"].map((name) => path.join(dir, name)));
  for (const candidate of candidates) {
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error(process.env.CHROMIUM ? `CHROMIUM=${process.env.CHROMIUM} is not an executable`
                                       : "no chromium on PATH (set CHROMIUM or run scripts/deps)");
}

// What the offline worker caches before it installs: every entry of its list as an absolute
// URL, the https:// ones on other hosts (the songs) apart.
export async function workerResources(siteUrl) {
  const response = await fetch(new URL("/app-worker.js", siteUrl));
  assert.equal(response.status, 200, "the offline worker script is served");
  const script = await response.text();
  const list = script.match(/resourcesToCache\s*=\s*\[([\s\S]*?)\]/);
  assert.ok(list, "the worker script lists its resources in resourcesToCache");
  const resources = [...list[1].matchAll(/"([^"]+)"/g)].map((m) => new URL(m[1], siteUrl));
  const external = resources.filter((url) => url.protocol === "https:");
  return { resources, external, hosts: [...new Set(external.map((url) => url.hostname))] };
}

// Sends the given hosts to the local songs server and every other name nowhere, so nothing
// the browser does can leave the loopback interface.
function resolverRules(hosts, port) {
  const rules = hosts.map((host) => `MAP ${assertHostName(host)} 127.0.0.1:${port}`);
  rules.push("MAP * ~NOTFOUND", "EXCLUDE 127.0.0.1", "EXCLUDE localhost");
  return rules.join(", ");
}

// The flags every test browser runs with: no traffic of its own, names resolved as above.
// `trusted` lists the SPKI hashes of further throw-away certificates to accept (a test's HTTPS
// site); each is pinned on its own, never certificate checks as a whole.
export function chromiumArgs({ songs = null, hosts = [], trusted = [] } = {}) {
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--host-resolver-rules=${resolverRules(songs ? hosts : [], songs?.port ?? 0)}`,
  ];
  // Trusts the songs server's own throw-away certificate and no other bad one.
  const pinned = [...(songs ? [songs.spkiHash] : []), ...trusted];
  if (pinned.length) args.push(`--ignore-certificate-errors-spki-list=${pinned.join(",")}`);
  return args;
}

export async function launchBrowser({ songs = null, hosts = [], trusted = [] } = {}) {
  const browser = await chromium.launch({
    executablePath: findChromium(), args: chromiumArgs({ songs, hosts, trusted }),
    timeout: 60000 });
  return new TestBrowser(browser);
}

export class TestBrowser {
  constructor(browser) {
    this.browser = browser;
  }

  // A fresh context per page: no cache, storage or worker carries over between tests.
  async newPage({ width = 1280, height = 800, serviceWorkers = "block" } = {}) {
    const context = await this.browser.newContext({ viewport: { width, height }, serviceWorkers });
    context.setDefaultTimeout(defaultTimeoutMs);
    context.setDefaultNavigationTimeout(defaultTimeoutMs);
    if (serviceWorkers === "block") {
      // Playwright's blocking resolves register() with nothing, which no browser does; without
      // the API the page runs as in a browser that has no workers, and every request stays seen.
      await context.addInitScript(() => {
        delete Navigator.prototype.serviceWorker;
      });
    }
    const page = await context.newPage();
    return { context, page, errors: collectErrors(page) };
  }

  async close() {
    await this.browser.close();
  }
}

// The guestbook reads its cache at every visit; with nothing cached yet (a first visit) that
// empty cache does not decode, and the framework's log says so. That one line is expected.
const expectedErrors = [/^unexpected end of JSON input$/];

export function collectErrors(page) {
  const list = [];
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    if (expectedErrors.some((pattern) => pattern.test(message.text()))) return;
    const { url, lineNumber } = message.location();
    list.push(`console: ${message.text()}` + (url ? ` (${url}:${lineNumber})` : ""));
  });
  page.on("pageerror", (error) => list.push(`page error: ${error.message}`));
  return {
    list,
    assertNone(what = "the page") {
      assert.deepEqual(list, [], `${what} logged errors`);
    },
  };
}

export async function screenshot(page, name) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

// The page is live once the loader is gone and the app has drawn its frame.
export async function waitLive(page) {
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  await page.locator("#app-pre-render .main").waitFor({ state: "attached" });
}
