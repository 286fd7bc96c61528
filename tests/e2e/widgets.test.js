// The live parts of the pages: the blog's post list and reader, the Galaxies page's online
// lights and its tooltip that follows the pointer, and the music player.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchBrowser, screenshot, waitLive, workerResources } from "./lib/browser.js";
import { logFetches, waitAnswerRead } from "./lib/fetch_log.js";
import { waitFragment } from "./lib/fragments.js";
import { pane } from "./lib/menu.js";
import { json, startSiteWithScriptedApi } from "./lib/scripted_api.js";
import { startSite } from "./lib/site.js";
import { startSongServer } from "./lib/songs.js";

// The Galaxies page's links, in the page's order.
const galaxies = [
  "https://tilde.town/",
  "https://neocities.org/",
  "https://sdf.org/",
  "https://envs.net/",
  "https://theevilliouschronicles.fandom.com/",
  "https://www.gnu.org/",
];
const onlineLink = "https://sdf.org/";

let site;
let scripted;
let songs;
let listed;
let browser;

before(async () => {
  site = await startSite();
  scripted = await startSiteWithScriptedApi();
  scripted.api.answer("POST", "/checkonline", (request) =>
    json({ status: JSON.parse(request.body).url === onlineLink }));
  listed = await workerResources(site.url);
  songs = await startSongServer({ hosts: listed.hosts });
  browser = await launchBrowser({ songs, hosts: listed.hosts });
});

after(async () => {
  await browser?.close();
  await songs?.close();
  await site?.dispose();
  await scripted?.site.dispose();
  await scripted?.api.close();
});

async function openLive(url) {
  const opened = await browser.newPage({ width: 1280 });
  await logFetches(opened.context);
  await opened.page.goto(url);
  await waitLive(opened.page);
  return opened;
}

test("the blog lists the API's posts and shows the one clicked", { timeout: 60000 }, async () => {
  const response = await fetch(`${site.api.url}/blogpost`);
  assert.equal(response.status, 200);
  const posts = await response.json();
  assert.deepEqual(posts.map((post) => post.title),
                   ["A 1990s web in 2026", "Why C++ for a website?", "Hello, world!"],
                   "the API serves its three seeded posts, newest first");

  const { context, page, errors } = await openLive(`${site.url}/blog`);
  const bar = page.locator(".main > .left > div.blogpost-bar");
  assert.equal(await bar.locator("p.p-h3").textContent(), "Posts");
  const titles = bar.locator("p.blogpost-titles");
  await titles.nth(posts.length - 1).waitFor();
  assert.deepEqual(await titles.allTextContents(), posts.map((post) => post.title));
  assert.equal(await page.locator("#right .contentblock").count(), 0, "no post before a click");

  // A second click switches the reader to the other post.
  for (const index of [1, 0]) {
    await titles.nth(index).click();
    await waitFragment(page, "#right > .contentblock", posts[index].path);
  }
  assert.equal(await page.locator("#right .contentblock").count(), 1);
  await screenshot(page, "blog-post");
  errors.assertNone();
  await context.close();
});

// What each link shows beside it: its text and its colour.
const lights = (page) => page.evaluate(() =>
  [...document.querySelectorAll("#right li a.p-h3[href]")].map((link) => {
    const light = link.nextElementSibling;
    return { href: link.getAttribute("href"), text: light.textContent, color: light.style.color };
  }));

test("the Galaxies page lights up the sites the API reports online, on every visit",
     { timeout: 60000 }, async () => {
  const { api } = scripted;
  api.requests.length = 0;
  const { context, page, errors } = await openLive(`${scripted.site.url}/galaxies`);
  const want = galaxies.map((href) => href === onlineLink
    ? { href, text: "Online", color: "green" }
    : { href, text: "Offline", color: "red" });

  for (const visit of [1, 2]) {
    // Every answer of this visit has been read, so every light is final.
    await waitAnswerRead(page, "/checkonline", galaxies.length * visit);
    await page.waitForFunction((want) => {
      const links = [...document.querySelectorAll("#right li a.p-h3[href]")];
      return links.length === want.length &&
             links.every((link, i) => link.nextElementSibling.textContent === want[i].text);
    }, want, { polling: 50 }).catch(async (err) => {
      assert.deepEqual(await lights(page), want, err.message.split("\n")[0]);
      throw err;
    });
    assert.deepEqual(await lights(page), want, `visit ${visit}`);
    const bodies = api.sent("POST", "/checkonline").map((r) => r.body);
    assert.equal(bodies.length, galaxies.length * visit, "one check per link per visit");
    assert.deepEqual(bodies.slice(-galaxies.length).sort(),
                     galaxies.map((url) => JSON.stringify({ url })).sort());
    if (visit === 1) {
      await screenshot(page, "galaxies-lights");
      await page.locator(`${pane} a.menuitem-link[href="/about"]`).click();
      await page.locator("#right").getByRole("heading", { name: "About me", exact: true })
          .waitFor();
      await page.locator(`${pane} a.menuitem-link[href="/galaxies"]`).click();
    }
  }
  errors.assertNone();
  await context.close();
});

test("hovering The GNU Project shows its picture 20 px from the pointer", { timeout: 60000 },
     async () => {
  const { context, page, errors } = await openLive(`${scripted.site.url}/galaxies`);
  const text = page.locator("#right span", { hasText: /^The GNU Project$/ });
  const tooltip = page.locator("#right span + div", {
    has: page.locator('img[src="/web/static/images/gnu-head-sm.png"]'),
  });
  assert.equal(await tooltip.count(), 0, "hidden until hovered");

  // The pointer only reaches what is in the window.
  await text.scrollIntoViewIfNeeded();
  const box = await text.boundingBox();
  const y = Math.round(box.y + box.height / 2);
  // The pointer enters the text, then moves along it: the picture follows.
  for (const x of [Math.round(box.x + 5), Math.round(box.x + box.width - 5)]) {
    await page.mouse.move(x, y);
    await page.waitForFunction(({ x, y }) => {
      const tip = document.querySelector("#right span + div");
      return tip?.style.left === `${x + 20}px` && tip?.style.top === `${y + 20}px`;
    }, { x, y }, { polling: 50 }).catch(async (err) => {
      const tip = await page.evaluate(() =>
        document.querySelector("#right span + div")?.outerHTML ?? null);
      throw new Error(`no picture at ${x + 20},${y + 20}: ${tip} (${err.message.split("\n")[0]})`);
    });
    const shown = await tooltip.evaluate((tip) => {
      const image = tip.querySelector("img");
      const place = tip.getBoundingClientRect();
      const size = image.getBoundingClientRect();
      return {
        position: getComputedStyle(tip).position,
        left: place.left, top: place.top,
        width: size.width, height: size.height,
        loaded: image.complete && image.naturalWidth === 129 && image.naturalHeight === 122,
      };
    });
    assert.deepEqual(shown, { position: "fixed", left: x + 20, top: y + 20, width: 129, height: 122,
                              loaded: true });
  }
  await screenshot(page, "galaxies-tooltip");

  await page.mouse.move(Math.round(box.x + box.width / 2), Math.round(box.y - 40));
  await tooltip.waitFor({ state: "detached" });
  errors.assertNone();
  await context.close();
});

test("clicking a song plays it from the song host", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openLive(`${site.url}/music`);
  const entries = page.locator("#right span.finger-hover");
  await entries.nth(7).waitFor();
  assert.equal(await entries.count(), 8, "eight songs to choose from");

  const choices = [
    { title: "error - KAF", file: "/music/error%20-%20KAF.mp3" },
    {
      title: "Diamond City Lights - LazuLight",
      file: "/music/Diamond%20City%20Lights%20-%20LazuLight.opus",
    },
  ];
  for (const { title, file } of choices) {
    const url = listed.external.find((song) => song.pathname === file)?.href;
    assert.ok(url, `${file} is one of the site's songs`);
    await page.locator("#right span", { hasText: new RegExp(`^${title}$`) }).click();
    await page.locator("#right p.p-h3", { hasText: `Currently playing: ${title}` }).waitFor();
    const player = page.locator("#right audio[controls][autoplay]");
    assert.equal(await player.count(), 1);
    assert.equal(await player.getAttribute("src"), url);
    // A tenth of a second of silence: playing, or already played to its end.
    await page.waitForFunction((url) => {
      const audio = document.querySelector("#right audio");
      return audio?.src === url && audio.error === null && audio.readyState > 0 &&
             (!audio.paused || audio.ended);
    }, url, { polling: 50 }).catch(async (err) => {
      const state = await player.evaluate((audio) => ({
        src: audio.src, paused: audio.paused, readyState: audio.readyState,
        error: audio.error?.message,
      }));
      throw new Error(`the song did not play: ${JSON.stringify(state)} ` +
                      `(${err.message.split("\n")[0]})`);
    });
    assert.ok(songs.requests.some((r) => r.path === file && r.host === new URL(url).host),
              `the song server was asked for ${file}`);
  }
  assert.equal(await entries.count(), 0, "no more pointing finger once a song is chosen");
  await screenshot(page, "music-playing");
  errors.assertNone();
  await context.close();
});
