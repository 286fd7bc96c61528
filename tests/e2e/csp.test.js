// The pages' Content-Security-Policy allows exactly what the site uses: no route, no guestbook
// round trip, no song and no blog post raises a violation, while markup injected into a
// fragment cannot run a script.
import assert from "node:assert/strict";
import { cpSync, readFileSync, unlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser, waitLive, workerResources } from "./lib/browser.js";
import { waitFragment } from "./lib/fragments.js";
import { repoRoot, startSite } from "./lib/site.js";
import { startSongServer } from "./lib/songs.js";

const routes = ["/", "/about", "/galaxies", "/undertale", "/blog", "/music"];

let site;
let injected;
let songs;
let listed;
let browser;

// The site serving a copy of web/ whose intro fragment carries an inline handler, as markup
// injected into a fragment would.
async function startSiteWithInjectedScript() {
  const started = await startSite({ api: false });
  await started.stop();
  const served = path.join(started.dir, "web");
  unlinkSync(served);
  cpSync(path.join(repoRoot, "web"), served, { recursive: true });
  const intro = path.join(served, "blocks/pages/intro.html");
  writeFileSync(intro, readFileSync(intro, "utf8") +
                '<img id="injected" src="/nothing.png" onerror="document.title = \'ran\'">');
  await started.restart();
  return started;
}

before(async () => {
  site = await startSite();
  injected = await startSiteWithInjectedScript();
  listed = await workerResources(site.url);
  songs = await startSongServer({ hosts: listed.hosts });
  browser = await launchBrowser({ songs, hosts: listed.hosts });
});

after(async () => {
  await browser?.close();
  await songs?.close();
  await site?.dispose();
  await injected?.dispose();
});

// A page whose every policy violation is written down, from the first byte of the document;
// `beforeLoad` may route its requests first.
async function openWatched(url, beforeLoad = async () => {}) {
  const opened = await browser.newPage({ width: 1280 });
  await beforeLoad(opened.page);
  await opened.context.addInitScript(() => {
    window.violations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  const response = await opened.page.goto(url);
  await waitLive(opened.page);
  return { ...opened, response };
}

const violations = (page) => page.evaluate(() => window.violations);

test("every route loads and runs under its policy without a violation", { timeout: 90000 },
     async () => {
  for (const route of routes) {
    const { context, page, errors, response } = await openWatched(site.url + route);
    const policy = response.headers()["content-security-policy"];
    assert.match(policy, /frame-ancestors 'self'/, route);
    assert.match(policy, /'wasm-unsafe-eval'/, route);
    await page.waitForLoadState("networkidle");
    assert.deepEqual(await violations(page), [], route);
    errors.assertNone(route);
    await context.close();
  }
});

test("a guestbook round trip raises no violation", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openWatched(site.url + "/");
  await page.locator("input#name").fill("Policy");
  await page.locator("input#email").fill("policy@mail.example");
  await page.locator("input#website").fill("https://policy.example");
  await page.locator("textarea#message").fill("allowed");
  await page.locator('form.guestbook-form input[type="submit"][value="Send!"]').click();
  await page.locator("#right .comment p.name", { hasText: "Policy" }).waitFor();
  assert.deepEqual(await violations(page), []);
  errors.assertNone();
  await context.close();
});

test("a song plays from the song host and a blog post shows, without a violation",
     { timeout: 60000 }, async () => {
  const music = await openWatched(site.url + "/music");
  await music.page.locator("#right span.finger-hover").first().click();
  await music.page.waitForFunction(() => {
    const audio = document.querySelector("#right audio");
    return audio && audio.error === null && audio.readyState > 0;
  }, null, { polling: 50 });
  assert.deepEqual(await violations(music.page), []);
  music.errors.assertNone("the music page");
  await music.context.close();

  const blog = await openWatched(site.url + "/blog");
  const titles = blog.page.locator(".main > .left > div.blogpost-bar p.blogpost-titles");
  await titles.first().waitFor();
  const posts = await (await fetch(`${site.api.url}/blogpost`)).json();
  await titles.first().click();
  await waitFragment(blog.page, "#right > .contentblock", posts[0].path);
  assert.deepEqual(await violations(blog.page), []);
  blog.errors.assertNone("the blog");
  await blog.context.close();
});

test("an inline script injected into a fragment is blocked", { timeout: 60000 }, async () => {
  const { context, page } = await openWatched(injected.url + "/");
  await page.locator("#injected").waitFor({ state: "attached" });
  await page.waitForFunction(() => window.violations.length > 0, null, { polling: 50 });
  assert.deepEqual(await violations(page), ["script-src-attr inline"]);
  assert.notEqual(await page.title(), "ran");
  await context.close();
});

// The page's first script, which starts compiling the module, is allowed by its hash alone; a
// policy that leaves the hash out refuses it, and the page still goes live: the loader then
// fetches and compiles the module itself.
test("a page whose policy refuses its first script goes live all the same", { timeout: 60000 },
     async () => {
  const withoutHash = (page) => page.route((url) => url.pathname === "/", async (route) => {
    const response = await route.fetch();
    const headers = response.headers();
    headers["content-security-policy"] =
        headers["content-security-policy"].replace(/ 'sha256-[^']*'/, "");
    await route.fulfill({ response, headers });
  });
  const { context, page } = await openWatched(site.url + "/", withoutHash);
  assert.deepEqual(await violations(page), ["script-src-elem inline"]);
  assert.equal(await page.evaluate(() => window.pwaWasm), undefined);
  await context.close();
});
