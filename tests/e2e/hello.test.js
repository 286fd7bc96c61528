// The framework's own example app, examples/hello, as a visitor gets it: its server's page goes
// live in Chromium with the module of its browser build, fetches what it shows, keeps each
// greeter's waves with its name, and navigates in place.
import assert from "node:assert/strict";
import { symlinkSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser } from "./lib/browser.js";
import { fragmentText } from "./lib/fragments.js";
import { freePort, makeTempDir, repoRoot, ServerProcess } from "./lib/process.js";

let server;
let browser;

before(async () => {
  const dir = makeTempDir("orbelune-hello-");
  symlinkSync(path.join(repoRoot, "examples/hello/web"), path.join(dir, "web"), "dir");
  const port = await freePort();
  server = new ServerProcess({
    program: "build/native/examples/hello/hello",
    cwd: dir,
    port,
    env: { HELLO_ADDRESS: `127.0.0.1:${port}` },
  });
  await server.start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const greeters = (page) => page.locator(".greeter > span:first-child").allTextContents();

test("the hello app goes live, and its greeters keep their waves as the list turns",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await browser.newPage();
  await page.goto(`${server.url}/`);
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  await page.locator(".side", { hasText: "Drawn by the browser" }).waitFor();
  const motd = fragmentText("/examples/hello/web/motd.txt").trim();
  await page.locator(".motd", { hasText: motd }).waitFor();

  await page.locator(".greeter button").first().click();
  await page.locator(".greeter .waves", { hasText: "1 waves" }).waitFor();
  await page.locator("form input[name=name]").fill("Sun");
  await page.locator("form input[type=submit]").click();
  await page.locator(".greeter", { hasText: "Sun" }).waitFor();
  await page.locator(".reverse").click();
  await page.waitForFunction(() => document.querySelector(".greeter span")?.textContent ===
                                   "Hello, Moon!", null, { polling: 50 });
  assert.deepEqual(await greeters(page), ["Hello, Moon!", "Hello, World!", "Hello, Sun!"]);
  assert.equal(await page.locator(".greeter:nth-child(2) .waves").textContent(), "1 waves");

  await page.evaluate(() => { window.__marker = 1; });
  await page.locator(".hello a").click();
  const about = fragmentText("/examples/hello/web/about.txt");
  await page.locator(".about p", { hasText: about.trim() }).first().waitFor();
  assert.equal(new URL(page.url()).pathname, "/about");
  assert.equal(await page.evaluate(() => window.__marker), 1, "navigated in place");
  assert.equal(await page.title(), "About hello");
  errors.assertNone("the hello app");
  await context.close();
});
