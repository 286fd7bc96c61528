// The framework's third example app, examples/reading, in Chromium: a book's page written by the
// server at /book/:id and taken over without asking again, the same page after a click, 404 for
// addresses without a book, the form's messages, filter, order, check boxes kept across a
// reload, and the list's loading and error states.
import assert from "node:assert/strict";
import { symlinkSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser } from "./lib/browser.js";
import { freePort, makeTempDir, repoRoot, ServerProcess } from "./lib/process.js";

let server;
let browser;

before(async () => {
  const dir = makeTempDir("orbelune-reading-");
  symlinkSync(path.join(repoRoot, "build/browser/examples/reading/reading_web"),
              path.join(dir, "web"), "dir");
  const port = await freePort();
  server = new ServerProcess({
    program: "build/native/examples/reading/reading",
    cwd: dir,
    port,
    env: { READING_ADDRESS: `127.0.0.1:${port}` },
  });
  await server.start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const live = (page) => page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
const titles = (page) => page.locator(".book .title").allTextContents();

// Every request the page sends to the list endpoint, and every hydration line it prints.
const watch = (page) => {
  const seen = { listRequests: 0, hydration: [] };
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === "/api/books") seen.listRequests += 1;
  });
  page.on("console", (message) => {
    if (message.text().startsWith("hydration")) seen.hydration.push(message.text());
  });
  return seen;
};

test("a book's page is the server's at /book/:id and the same after a click", { timeout: 60000 },
     async () => {
  for (const [target, status] of [["/book/2", 200], ["/book/", 404], ["/book/99", 404],
                                  ["/book/abc", 404], ["/shelf", 404]]) {
    const answer = await fetch(`${server.url}${target}`);
    assert.equal(answer.status, status, target);
  }

  const { context, page, errors } = await browser.newPage();
  const seen = watch(page);
  await page.goto(`${server.url}/book/2`);
  await live(page);
  assert.equal(await page.locator(".book .title").textContent(), "Middlemarch");
  assert.equal(await page.title(), "Middlemarch - Reading list");
  assert.equal(seen.listRequests, 0, "the takeover uses the server's answer");
  assert.deepEqual(seen.hydration, [], "the takeover renders what the server wrote");

  await page.locator(".back").click();
  await page.locator(".book .title", { hasText: "Beloved" }).waitFor();
  await page.locator(".book .title", { hasText: "Invisible Cities" }).click();
  await page.locator("h1.title", { hasText: "Invisible Cities" }).waitFor();
  assert.equal(new URL(page.url()).pathname, "/book/3");
  await page.waitForFunction(() => document.title === "Invisible Cities - Reading list", null,
                             { polling: 50 });
  errors.assertNone("the book page");
  await context.close();
});

test("the list checks its form, filters, orders and keeps what was read", { timeout: 60000 },
     async () => {
  const { context, page, errors } = await browser.newPage();
  await page.goto(`${server.url}/`);
  await live(page);

  await page.locator(".new-book .title").fill("Dune");
  await page.locator(".new-book .title").fill("");
  assert.equal(await page.locator(".title-problem").textContent(), "A title is needed");
  await page.locator(".new-book .title").fill("x".repeat(81));
  assert.equal(await page.locator(".title-problem").textContent(),
               "A title has at most 80 characters");
  await page.locator(".new-book .title").fill("Dune");
  await page.locator(".new-book .author").fill("Frank Herbert");
  assert.equal(await page.locator(".problem").count(), 0);
  await page.locator(".new-book button").click();
  await page.locator(".book .title", { hasText: "Dune" }).waitFor();
  assert.equal(await page.locator(".new-book .title").inputValue(), "", "the form is cleared");

  await page.locator(".filter").fill("eli");
  await page.waitForFunction(() => document.querySelectorAll(".book").length === 1);
  assert.deepEqual(await titles(page), ["Middlemarch"]);
  await page.locator(".filter").fill("");
  await page.waitForFunction(() => document.querySelectorAll(".book").length === 5);

  // Rows keep their nodes when the order changes.
  await page.locator(".book", { hasText: "Middlemarch" }).evaluate((row) => { row.__marker = 1; });
  await page.locator(".order").selectOption("author");
  await page.waitForFunction(() => document.querySelector(".book .title").textContent === "Dune");
  assert.deepEqual(await titles(page), ["Dune", "Middlemarch", "Invisible Cities", "Beloved",
                                        "The Left Hand of Darkness"]);
  assert.equal(
      await page.locator(".book", { hasText: "Middlemarch" }).evaluate((row) => row.__marker), 1);

  await page.locator(".book", { hasText: "Beloved" }).locator(".read").check();
  await page.locator(".count", { hasText: "1 of 5 read" }).waitFor();
  await page.reload();
  await live(page);
  await page.locator(".count", { hasText: "1 of 5 read" }).waitFor();
  assert.equal(await page.locator(".book", { hasText: "Beloved" }).locator(".read").isChecked(),
               true, "kept across a reload");
  errors.assertNone("the list page");
  await context.close();
});

test("the list says while it loads, when it cannot, and tries again", { timeout: 60000 },
     async () => {
  const { context, page } = await browser.newPage();
  await page.goto(`${server.url}/book/1`);
  await live(page);

  // Held, then refused: the list page reached by a click asks the endpoint itself.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route("**/api/books", async (route) => {
    await held;
    await route.fulfill({ status: 503, contentType: "application/json",
                          body: JSON.stringify({ error: "the shelf is closed" }) });
  });
  await page.locator(".back").click();
  await page.locator(".loading", { hasText: "Loading the books..." }).waitFor();
  release();
  await page.locator(".error", { hasText: "Could not load the books: the shelf is closed" })
      .waitFor();

  await page.unroute("**/api/books");
  await page.locator(".retry").click();
  await page.locator(".book .title", { hasText: "Middlemarch" }).waitFor();
  assert.equal(await page.locator(".error").count(), 0);
  await context.close();
});
