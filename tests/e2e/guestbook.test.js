// The guestbook against a scripted site API: the cached list and its digest over visits, the
// exact comment sent, the form's length limit, markup in names kept as text, and a list too deep
// to read.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { after, before, beforeEach, test } from "node:test";
import { launchBrowser, screenshot, waitLive } from "./lib/browser.js";
import { fetchLog, logFetches, waitAnswerRead } from "./lib/fetch_log.js";
import { pane } from "./lib/menu.js";
import { startSiteWithScriptedApi } from "./lib/scripted_api.js";

let site;
let api;
let browser;

// What the API would serve: newest first, the time as the API writes it.
let comments;
const listBody = () => JSON.stringify(comments);
const digestLine = (body) => createHash("sha256").update(body).digest("hex") + "\n";
// Local storage keeps bytes as a JSON string of their Base64.
const stored = (bytes) => JSON.stringify(Buffer.from(bytes, "utf8").toString("base64"));

before(async () => {
  ({ site, api } = await startSiteWithScriptedApi());
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.dispose();
  await api?.close();
});

beforeEach(() => {
  comments = [
    { id: "2", name: "Bob", message: "second", time: "2026-12-19T10:00:00Z" },
    { id: "1", name: "Ann", website: "https://ann.example", message: "first",
      time: "2026-12-18T09:30:00+01:00" },
  ];
  api.requests.length = 0;
  api.answer("GET", "/comment", () => ({ type: "application/json", body: listBody() }));
  api.answer("GET", "/commenthash", () => ({ body: digestLine(listBody()) }));
  api.answer("POST", "/comment", { body: "ok" });
});

async function openHome() {
  const opened = await browser.newPage({ width: 1280 });
  await logFetches(opened.context);
  await opened.page.goto(`${site.url}/`);
  await waitLive(opened.page);
  return opened;
}

const shownNames = (page) => page.locator("#right .comment p.name").allTextContents();

async function waitNames(page, want, what) {
  await page.waitForFunction((want) => {
    const got = [...document.querySelectorAll("#right .comment p.name")].map((p) => p.textContent);
    return JSON.stringify(got) === JSON.stringify(want);
  }, want, { polling: 50 }).catch(async (err) => {
    assert.deepEqual(await shownNames(page), want, `${what} (${err.message.split("\n")[0]})`);
    throw err;
  });
}

// The digest is written last, once the list is cached.
const waitCached = (page) =>
  page.waitForFunction(() => localStorage.getItem("lasthash") !== null, null, { polling: 50 });

const storage = (page) => page.evaluate(() => ({
  comments: localStorage.getItem("comments"),
  lasthash: localStorage.getItem("lasthash"),
}));

const apiPaths = (log) => log.map(({ method, url }) => `${method} ${new URL(url).pathname}`)
                              .filter((line) => !line.includes(" /web/"));

test("a first visit downloads and caches the list; a reload asks only for the digest",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitNames(page, ["Bob", "Ann"], "the first visit shows the list");
  assert.deepEqual(await page.locator("#right .comment p.date").allTextContents(),
                   ["Sat, 19 Dec 2026 10:00:00 UTC", "Fri, 18 Dec 2026 09:30:00 +0100"]);
  assert.deepEqual(await page.locator("#right .comment .comment-message p").allTextContents(),
                   ["second", "first"]);
  // The digest is the browser's own, written after the list: wait for it, then check both.
  await waitCached(page);
  assert.deepEqual(await storage(page),
                   { comments: stored(listBody()), lasthash: stored(digestLine(listBody())) });
  assert.deepEqual(api.sent().map((r) => `${r.method} ${r.path}`), ["GET /comment"],
                   "a first visit asks for the list only");
  await screenshot(page, "guestbook-first-visit");

  api.requests.length = 0;
  await page.reload();
  await waitLive(page);
  await waitAnswerRead(page, "/commenthash");
  assert.deepEqual(apiPaths(await fetchLog(page)), ["GET /commenthash"],
                   "the page sent only the digest request, and nothing after its answer");
  await waitNames(page, ["Bob", "Ann"], "the reload shows the cached list");
  assert.deepEqual(api.sent().map((r) => `${r.method} ${r.path}`), ["GET /commenthash"]);
  errors.assertNone();
  await context.close();
});

test("a new digest on a later visit downloads the list again", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitCached(page);
  comments.unshift({ id: "3", name: "Cy", message: "third", time: "2026-12-20T00:00:00Z" });
  api.requests.length = 0;
  await page.reload();
  await waitLive(page);
  // The same wait as for an unchanged list, which shows that the list request, when there is
  // one, is in the log by then.
  await waitAnswerRead(page, "/commenthash");
  assert.deepEqual(apiPaths(await fetchLog(page)), ["GET /commenthash", "GET /comment"]);
  await waitNames(page, ["Cy", "Bob", "Ann"], "the changed list is shown");
  assert.deepEqual(api.sent().map((r) => `${r.method} ${r.path}`),
                   ["GET /commenthash", "GET /comment"]);
  await page.waitForFunction((want) => localStorage.getItem("lasthash") === want,
                             stored(digestLine(listBody())), { polling: 50 });
  errors.assertNone();
  await context.close();
});

test("a valid comment is sent as JSON, then forgotten, and the list reloads",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitNames(page, ["Bob", "Ann"], "before sending");
  await waitCached(page);
  api.requests.length = 0;
  // The API stores what it was sent; the list it serves next has it on top.
  api.answer("POST", "/comment", (request) => {
    const sent = JSON.parse(request.body);
    const time = "2026-12-21T08:00:00Z";
    comments.unshift({ id: "3", name: sent.name, message: sent.message, time });
    return { body: "ok" };
  });

  await page.locator("input#name").fill("Tom <3");
  await page.locator("input#email").fill("tom@mail.example");
  await page.locator("input#website").fill("https://tom.example");
  await page.locator("textarea#message").fill("hello & bye > all");
  await page.locator('form.guestbook-form input[type="submit"][value="Send!"]').click();

  await waitNames(page, ["Tom <3", "Bob", "Ann"], "the reloaded list has the new comment");
  const [post] = api.sent("POST", "/comment");
  assert.equal(post.body,
               '{"name":"Tom \\u003c3","website":"https://tom.example",' +
               '"email":"tom@mail.example",' +
               '"message":"hello \\u0026 bye \\u003e all","time":"0001-01-01T00:00:00Z"}');
  assert.equal(post.contentType, "application/json");
  assert.equal(post.origin, site.url);
  assert.deepEqual(api.sent().map((r) => `${r.method} ${r.path}`),
                   ["POST /comment", "GET /commenthash", "GET /comment"],
                   "one send, then the reload finds a new digest and downloads the list");
  const preflights = api.requests.filter((r) => r.method === "OPTIONS" && r.path === "/comment");
  assert.equal(preflights.length, 1,
               "the JSON send was preflighted");

  // Forgotten: pressing Send again without typing sends nothing more, and says why.
  const refused = page.waitForEvent("console", (message) =>
    message.text().includes("one or more field(s) are empty"));
  await page.locator('form.guestbook-form input[type="submit"]').click();
  await refused;
  assert.equal(api.sent("POST", "/comment").length, 1);
  errors.assertNone();
  await context.close();
});

// The form forgets what was sent; what it shows must say so, or a person sees their text still
// there while Send ignores it.
// The controls are bound one way: the send clears the guestbook's fields, not what the
// controls show, so a second press without an edit finds the fields empty and sends nothing.
test("after a send the controls keep the sent text and a second press sends nothing",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitNames(page, ["Bob", "Ann"], "before sending");
  const fields = ["input#name", "input#email", "input#website", "textarea#message"];
  for (const [i, field] of fields.entries()) await page.locator(field).fill(`text ${i}`);
  await page.locator('form.guestbook-form input[type="submit"]').click();
  await api.waitSent("POST", "/comment", 1);
  await api.waitSent("GET", "/commenthash", 1, "the reload after the send");
  const shown = await page.evaluate((fields) =>
    fields.map((field) => document.querySelector(field).value), fields);
  assert.deepEqual(shown, ["text 0", "text 1", "text 2", "text 3"]);

  const said = page.waitForEvent("console", (message) =>
    message.text() === "Error: one or more field(s) are empty. For now unhandled");
  await page.locator('form.guestbook-form input[type="submit"]').click();
  await said;
  assert.equal(api.sent("POST", "/comment").length, 1, "the second press sent nothing");
  errors.assertNone();
  await context.close();
});

test("a double click during a slow send posts the comment once, and the button shows it is busy",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitNames(page, ["Bob", "Ann"], "before sending");
  let answerSend;
  const sendAnswered = new Promise((resolve) => { answerSend = resolve; });
  api.answer("POST", "/comment", () => sendAnswered.then(() => ({ body: "ok" })));

  await page.locator("input#name").fill("Tom");
  await page.locator("textarea#message").fill("hello");
  const button = page.locator('form.guestbook-form input[type="submit"]');
  await button.dblclick();
  await api.waitSent("POST", "/comment", 1);
  // A submit that reaches the form however the button looks (the keyboard's, a script's).
  await page.evaluate(() => document.querySelector("form.guestbook-form").requestSubmit());
  assert.equal(await button.getAttribute("aria-busy"), "true");
  assert.equal(await button.isDisabled(), true);

  answerSend();
  await api.waitSent("GET", "/commenthash", 1, "the reload after the send");
  await page.waitForFunction(() =>
    !document.querySelector('form.guestbook-form input[type="submit"]').disabled, null,
    { polling: 50 });
  assert.equal(await button.getAttribute("aria-busy"), null);
  assert.equal(api.sent("POST", "/comment").length, 1, "one comment sent");
  errors.assertNone();
  await context.close();
});

// Reading order: each field either right of the one before on its row, or on a row below it.
test("the form reads Name, Email, Website, Message at both widths", { timeout: 60000 },
     async () => {
  for (const width of [1280, 600]) {
    const { context, page, errors } = await browser.newPage({ width });
    await page.goto(`${site.url}/`);
    await waitLive(page);
    const boxes = [];
    for (const field of ["name", "email", "website", "message"]) {
      boxes.push({ field, ...await page.locator(`.input-group-${field}`).boundingBox() });
    }
    if (width === 1280) await screenshot(page, "guestbook-form-1280");
    for (let i = 1; i < boxes.length; i++) {
      const [before, box] = [boxes[i - 1], boxes[i]];
      const sameRow = Math.abs(box.y - before.y) < 1;
      assert.ok(sameRow ? box.x >= before.x + before.width : box.y >= before.y + before.height,
                `${width} px: ${box.field} follows ${before.field} ` +
                `(${JSON.stringify(before)} then ${JSON.stringify(box)})`);
    }
    const message = boxes[3];
    const send = await page.locator(".submit-field").boundingBox();
    assert.ok(send.y >= message.y + message.height, `${width} px: Send is under the message`);
    if (width === 1280) {
      assert.ok(Math.abs(boxes[1].y - boxes[0].y) < 1 && Math.abs(boxes[2].y - boxes[0].y) < 1,
                "1280 px: name, e-mail and website share a row");
    }
    errors.assertNone();
    await context.close();
  }
});

test("an over-long name opens the notice instead of sending, and a click closes it",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitNames(page, ["Bob", "Ann"], "before sending");
  const modal = page.locator("#gbModal");
  // 41 bytes in two spellings: plain letters, and 20 two-byte letters and one more.
  const cases = [
    { name: "n".repeat(41), closeOn: "#gbModal span.close" },
    { name: "é".repeat(20) + "x", closeOn: "#gbModal" },
  ];
  for (const { name, closeOn } of cases) {
    assert.equal(Buffer.byteLength(name), 41);
    await page.locator("input#name").fill(name);
    await page.locator("textarea#message").fill("m");
    await page.locator('form.guestbook-form input[type="submit"]').click();
    await modal.waitFor();
    assert.match(await modal.textContent(),
                 /Your name must be <= 40 and your message must be <= 360 characters/);
    if (closeOn === "#gbModal span.close") await screenshot(page, "guestbook-too-long");
    // A corner of the backdrop, away from the notice box in its middle.
    if (closeOn === "#gbModal") await modal.click({ position: { x: 5, y: 5 } });
    else await page.locator(closeOn).click();
    await modal.waitFor({ state: "detached" });
  }
  assert.equal(api.sent("POST", "/comment").length, 0, "nothing was sent");
  errors.assertNone();
  await context.close();
});

test("markup in a listed name or message shows as text", { timeout: 60000 }, async () => {
  comments = [
    { id: "9", name: "<b>x</b>", message: "<i>y</i> &amp; z", time: "2026-12-19T10:00:00Z" },
  ];
  const { context, page, errors } = await openHome();
  await waitNames(page, ["<b>x</b>"], "the name as it was written");
  assert.deepEqual(await page.locator("#right .comment .comment-message p").allTextContents(),
                   ["<i>y</i> &amp; z"]);
  assert.equal(await page.locator("#right .comment b, #right .comment i").count(), 0,
               "no element was made from the text");
  errors.assertNone();
  await context.close();
});

// The reader goes one level deeper for each bracket, so it stops at its limit: a list nested a
// million deep is one more body that does not decode, and the module's stack never sees it.
test("a list nested a million deep is logged as not decoding and the list shown stays",
     { timeout: 60000 }, async () => {
  const { context, page, errors } = await openHome();
  await waitNames(page, ["Bob", "Ann"], "the first visit's list");
  await waitCached(page);
  const deep = "[".repeat(1_000_000);
  api.answer("GET", "/comment", () => ({ type: "application/json", body: deep }));
  api.answer("GET", "/commenthash", () => ({ body: digestLine(deep) }));
  const text = "invalid JSON at offset 512: Arrays and objects nested deeper than 512 levels.";
  const refused = page.waitForEvent("console", (message) => message.text() === text);
  await page.reload();
  await waitLive(page);
  await refused;
  assert.deepEqual(await shownNames(page), ["Bob", "Ann"], "the cached list stays");

  await page.locator(`${pane} a.menuitem-link[href="/about"]`).click();
  await page.locator("#right").getByRole("heading", { name: "About me", exact: true }).waitFor();
  assert.equal(errors.list.length, 1, errors.list.join("\n"));
  assert.ok(errors.list[0].startsWith(`console: ${text}`), errors.list[0]);
  await context.close();
});
