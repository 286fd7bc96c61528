// The framework's second example app, examples/todo, in Chromium: Enter adds an item and clears
// the text box, a row's check box follows its item, rows keep their nodes as the list changes,
// and the list survives a reload.
import assert from "node:assert/strict";
import { symlinkSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser } from "./lib/browser.js";
import { freePort, makeTempDir, repoRoot, ServerProcess } from "./lib/process.js";

let server;
let browser;

before(async () => {
  const dir = makeTempDir("orbelune-todo-");
  // The browser build leaves the app's static folder, module included, in the build tree.
  symlinkSync(path.join(repoRoot, "build/browser/examples/todo/todo_web"), path.join(dir, "web"),
              "dir");
  const port = await freePort();
  server = new ServerProcess({
    program: "build/native/examples/todo/todo",
    cwd: dir,
    port,
    env: { TODO_ADDRESS: `127.0.0.1:${port}` },
  });
  await server.start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const rows = (page) => page.locator("li").evaluateAll((items) => items.map((item) =>
  item.querySelector("span").textContent + (item.querySelector("input").checked ? " (done)" : "")));

const add = async (page, title) => {
  await page.locator("input.new").fill(title);
  await page.locator("input.new").press("Enter");
  await page.locator("li span", { hasText: title }).waitFor();
};

test("the todo app adds on Enter, follows its items and keeps them", { timeout: 60000 },
     async () => {
  const { context, page, errors } = await browser.newPage();
  await page.goto(`${server.url}/`);
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  assert.equal(await page.title(), "Todo");

  await add(page, "milk");
  assert.equal(await page.locator("input.new").inputValue(), "", "the text box is cleared");
  await add(page, "eggs");
  await add(page, "bread");

  const boxOf = (title) => page.locator("li", { hasText: title }).locator("input");
  await boxOf("milk").click();
  await boxOf("eggs").click();
  await boxOf("eggs").click();
  assert.deepEqual(await rows(page), ["milk (done)", "eggs", "bread"]);

  // Each row's node stays with its item: a marked row is the same node after one above goes.
  await page.locator("li", { hasText: "bread" }).evaluate((row) => { row.__marker = 1; });
  await page.locator("li", { hasText: "milk" }).locator(".remove").click();
  await page.locator("li", { hasText: "milk" }).waitFor({ state: "detached" });
  assert.equal(await page.locator("li", { hasText: "bread" }).evaluate((row) => row.__marker), 1);
  await boxOf("bread").click();
  assert.deepEqual(await rows(page), ["eggs", "bread (done)"]);

  await page.reload();
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
  await page.locator("li span", { hasText: "bread" }).waitFor();
  assert.deepEqual(await rows(page), ["eggs", "bread (done)"], "the list survives a reload");

  await page.locator("nav a", { hasText: "Done" }).click();
  await page.waitForFunction(() => document.title === "Done - Todo", null, { polling: 50 });
  assert.deepEqual(await rows(page), ["bread (done)"]);
  errors.assertNone("the todo app");
  await context.close();
});
