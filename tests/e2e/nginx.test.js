// The deployment recipe, docs/deploy/nginx.conf, serving a fresh static copy over HTTPS as a
// reader would deploy it, with a certificate made for the run that the browser trusts alone:
// nginx answers what the site's own server answers, precompressed and with the security
// headers, plain HTTP moves to HTTPS, every route goes live with its style sheets and breaks no
// rule of its content security policy, the offline worker installs and keeps what the site's
// own server makes it keep, the owner's files come over the packaged ones with their own
// forms, the guestbook goes through the proxied API, and every route shows all it showed once
// nginx is gone.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, cpSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import zlib from "node:zlib";
import { Api } from "./lib/api.js";
import { launchBrowser, waitLive, workerResources } from "./lib/browser.js";
import { waitFragment } from "./lib/fragments.js";
import { httpsRequest, makeCertificate } from "./lib/certificate.js";
import { pane } from "./lib/menu.js";
import { startNginx } from "./lib/nginx.js";
import { freePort, makeTempDir, pollUntil, repoRoot, ServerProcess } from "./lib/process.js";
import { startSongServer } from "./lib/songs.js";

const routes = ["/", "/about", "/galaxies", "/undertale", "/blog", "/music"];
const ownersPost = "<p>The owner's own words, edited after the install.</p>\n";

let dir;
let api;
let site;
let nginx;
let songs;
let certificate;
let songHosts;
let browser;
let page;
let errors;

before(async () => {
  // nginx's workers run as another user when the tests run as root: everything they serve must
  // be readable by anyone, so the static folder is copied rather than linked from the checkout.
  dir = makeTempDir("orbelune-nginx-");
  chmodSync(dir, 0o755);
  cpSync(path.join(repoRoot, "web"), path.join(dir, "web"), { recursive: true });
  // Forms made by hand beside the packaged files, as an install writes them: the copy's own
  // are made from the files it holds, never taken from there.
  execFileSync(path.join(repoRoot, "build/native/pwa-precompress"), [path.join(dir, "web")]);
  // The owner's edit of a packaged post, kept in a folder of its own.
  mkdirSync(path.join(dir, "content/blocks/posts"), { recursive: true });
  writeFileSync(path.join(dir, "content/blocks/posts/hello-world.html"), ownersPost);

  const [httpPort, port] = [await freePort(), await freePort()];
  const origin = `https://127.0.0.1:${port}`;
  const certificates = path.join(dir, "certificate");
  mkdirSync(certificates);
  certificate = await makeCertificate(certificates);
  // nginx is the API's one proxy, and two comments a minute are enough to see who is counted.
  api = await new Api({
    siteOrigin: origin,
    env: { ORBELUNE_API_TRUSTED_PROXIES: "127.0.0.1", ORBELUNE_API_RATE: "2" },
  }).start();
  // The site's server writes the static copy at every start; it then stays up, so its answers
  // can be set beside nginx's for the same version.
  const sitePort = await freePort();
  site = new ServerProcess({
    program: "build/native/orbelune",
    cwd: dir,
    port: sitePort,
    env: {
      ORBELUNE_ADDRESS: `127.0.0.1:${sitePort}`,
      ORBELUNE_PUBLIC_URL: origin,
      API_URL: `${origin}/api`,
      ORBELUNE_CONTENT: path.join(dir, "content"),
    },
  });
  await site.start();
  nginx = await startNginx({ dir, httpPort, port, certificate, folder: dir,
                             apiAddress: `127.0.0.1:${api.port}` });

  // The site's own server lists the same resources for its worker as the copy does.
  const listed = await workerResources(site.url);
  songHosts = listed.hosts;
  songs = await startSongServer({ hosts: listed.hosts });
  browser = await launchBrowser({ songs, hosts: listed.hosts, trusted: [certificate.spkiHash] });
  let context;
  ({ context, page, errors } = await browser.newPage({ serviceWorkers: "allow" }));
  // Every breach of a page's content security policy, from its first script on.
  await context.addInitScript(() => {
    window.policyViolations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
});

after(async () => {
  await browser?.close();
  await songs?.close();
  await nginx?.stop();
  await site?.stop();
  await api?.dispose();
});

// Every file of the export by the path it answers: "index.html" is "/", "about.html" "/about";
// the static folder's copy in web/ apart.
function exportedPaths() {
  const root = path.join(dir, "staticsite");
  const walk = (folder) => readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    return entry.isDirectory() ? walk(full) : [path.relative(root, full)];
  });
  return walk(root).map((file) => {
    const url = "/" + file.split(path.sep).join("/");
    if (url === "/index.html") return "/";
    return url.endsWith(".html") ? url.slice(0, -".html".length) : url;
  }).filter((url) => !/\.(gz|br)$/.test(url) && !url.startsWith("/web/")).sort();
}

// The body's bytes as they came; over HTTPS trusting the run's certificate alone.
async function get(base, urlPath, headers = { "accept-encoding": "identity" }) {
  if (base.startsWith("https:")) return httpsRequest(base + urlPath, { ca: certificate.cert, headers });
  const response = await fetch(base + urlPath, { headers, redirect: "manual" });
  const body = Buffer.from(await response.arrayBuffer());
  return { status: response.status, headers: response.headers, body };
}

const decoders = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };

// The page's own address is the one part that differs by who serves it.
const pageAddressPattern = /(<meta property="og:url" content=")([^"]*)"/;
const pageAddress = (body) => body.toString("utf8").match(pageAddressPattern)?.[2];
const withoutPageAddress = (body) => body.toString("utf8").replace(pageAddressPattern, '$1"');

const mediaType = (headers) => (headers.get("content-type") ?? "").split(";")[0].trim();

test("nginx answers each file of the export as the site's server does, typed and compressed",
     { timeout: 60000 }, async () => {
  const paths = exportedPaths();
  for (const route of routes) assert.ok(paths.includes(route), `the export has ${route}`);

  const expectedTypes = [
    [/^\/[a-z]*$/, ["text/html"]],
    [/\.js$/, ["application/javascript", "text/javascript"]],
    [/\.css$/, ["text/css"]],
    [/\.webmanifest$/, ["application/manifest+json"]],
    [/\.txt$/, ["text/plain"]],
    [/\.xml$/, ["text/xml", "application/xml"]],
  ];
  for (const urlPath of paths) {
    const [fromNginx, fromSite] = await Promise.all([get(nginx.url, urlPath), get(site.url, urlPath)]);
    assert.equal(fromNginx.status, 200, `nginx serves ${urlPath}`);
    assert.equal(fromSite.status, 200, `the site serves ${urlPath}`);
    if (mediaType(fromSite.headers) === "text/html") {
      assert.equal(withoutPageAddress(fromNginx.body), withoutPageAddress(fromSite.body),
                   `${urlPath}: the same page from both`);
      assert.equal(pageAddress(fromNginx.body), nginx.url + urlPath,
                   `${urlPath} names itself at the public address`);
    } else if (urlPath === "/robots.txt" || urlPath === "/sitemap.xml") {
      // Each names the site at the address it is served from.
      const served = fromSite.body.toString("utf8").replaceAll(site.url, nginx.url);
      assert.ok(served.includes(nginx.url), `${urlPath} names the site's address`);
      assert.equal(fromNginx.body.toString("utf8"), served, `${urlPath}: the same file from both`);
    } else {
      assert.ok(fromNginx.body.equals(fromSite.body), `${urlPath}: the same bytes from both`);
    }
    const types = expectedTypes.find(([pattern]) => pattern.test(urlPath))?.[1];
    assert.ok(types, `${urlPath} is a kind of file this test knows`);
    assert.ok(types.includes(mediaType(fromNginx.headers)),
              `${urlPath} is served as ${mediaType(fromNginx.headers)}`);
    assert.equal(fromNginx.headers.get("cache-control"), "no-cache", `${urlPath} is revalidated`);
  }

  const wasm = await get(nginx.url, "/web/app.wasm");
  assert.equal(wasm.status, 200);
  assert.equal(mediaType(wasm.headers), "application/wasm");
  assert.equal(wasm.headers.get("cache-control"), "no-cache");
  const style = await get(nginx.url, "/web/static/style.css");
  assert.equal(mediaType(style.headers), "text/css", "the static folder keeps the stock types");
  assert.equal(style.headers.get("cache-control"), "no-cache");

  // The export's files go out as its brotli and gzip forms, which read back as the file.
  for (const urlPath of paths) {
    const plain = await get(nginx.url, urlPath);
    for (const [accepted, expected] of [["br", "br"], ["gzip", "gzip"], ["br, gzip", "br"],
                                        ["gzip, deflate", "gzip"]]) {
      const { headers, body } = await get(nginx.url, urlPath, { "accept-encoding": accepted });
      assert.equal(headers.get("content-encoding"), expected, `${urlPath} for ${accepted}`);
      assert.ok(decoders[expected](body).equals(plain.body), `${urlPath}: ${expected} is the file`);
      assert.match(headers.get("vary") ?? "", /Accept-Encoding/, `${urlPath} varies by encoding`);
    }
  }
  // A page, the module, its support script and a style sheet are sent as the files written
  // for them, the smallest forms made once: none is compressed per request.
  const files = [["/", "staticsite/index.html"], ["/web/app.wasm", "staticsite/web/app.wasm"],
                 ["/web/app-runtime.js", "staticsite/web/app-runtime.js"],
                 ["/web/static/style.css", "staticsite/web/static/style.css"],
                 ["/web/blocks/posts/hello-world.html",
                  "staticsite/web/blocks/posts/hello-world.html"]];
  for (const [urlPath, file] of files) {
    const onDisk = (suffix) => readFileSync(path.join(dir, file + suffix));
    for (const [accepted, expected, suffix] of [["br", "br", ".br"], ["gzip", "gzip", ".gz"],
                                                ["identity", null, ""]]) {
      const { status, headers, body } = await get(nginx.url, urlPath,
                                                  { "accept-encoding": accepted });
      assert.equal(status, 200, `${urlPath} for ${accepted}`);
      assert.equal(headers.get("content-encoding"), expected, `${urlPath} for ${accepted}`);
      assert.ok(body.equals(onDisk(suffix)), `${urlPath}: ${accepted} sends ${file}${suffix}`);
      const decoded = expected ? decoders[expected](body) : body;
      assert.ok(decoded.equals(onDisk("")), `${urlPath}: ${accepted} reads back as ${file}`);
    }
  }

  assert.equal(readFileSync(path.join(dir, "staticsite/web/blocks/posts/hello-world.html"), "utf8"),
               ownersPost, "the owner's post is served over the packaged one");
  const fromSite = await get(site.url, "/web/blocks/posts/hello-world.html");
  assert.equal(fromSite.body.toString("utf8"), ownersPost, "by the site's server too");

  for (const urlPath of ["/about/", "/About", "/nothing", "/web", "/web/nothing.css"]) {
    assert.equal((await get(nginx.url, urlPath)).status, 404, `${urlPath} is not found`);
  }
});

test("every answer carries the security headers, pages their content security policy, and " +
     "plain HTTP moves to HTTPS", { timeout: 30000 }, async () => {
  const policy = (headers) => headers.get("content-security-policy");
  // The pages' one inline script is allowed by its hash, which the recipe must carry as it is.
  const home = (await get(nginx.url, "/")).body.toString("utf8");
  const inline = home.match(/<script>([^<]*)<\/script>/)?.[1];
  assert.ok(inline, "a page starts compiling the module from its head");
  const inlineScript = `'sha256-${createHash("sha256").update(inline).digest("base64")}'`;
  const answers = [["/", "page"], ["/about", "page"], ["/nothing", "page"], ["/app.js", "file"],
                   ["/web/app.wasm", "file"], ["/web/static/style.css", "file"],
                   ["/manifest.webmanifest", "file"], ["/api/commenthash", "api"]];
  for (const [urlPath, kind] of answers) {
    const { headers } = await get(nginx.url, urlPath);
    // Each once: an API that sent its own would show here as two values.
    assert.equal(headers.get("x-content-type-options"), "nosniff", urlPath);
    assert.equal(headers.get("referrer-policy"), "strict-origin-when-cross-origin", urlPath);
    assert.equal(headers.get("strict-transport-security"), "max-age=63072000", urlPath);
    if (urlPath !== "/nothing") assert.equal(headers.get("cache-control"), "no-cache", urlPath);
    if (kind !== "page") {
      assert.equal(policy(headers), null, `${urlPath} is not a page`);
      continue;
    }
    const directives = new Map(policy(headers).split(";").map((directive) => {
      const [name, ...values] = directive.trim().split(/\s+/);
      return [name, values];
    }));
    assert.deepEqual(directives.get("default-src"), ["'self'"], urlPath);
    assert.deepEqual(directives.get("script-src"), ["'self'", "'wasm-unsafe-eval'", inlineScript],
                     urlPath);
    assert.deepEqual(directives.get("frame-ancestors"), ["'self'"], urlPath);
    assert.deepEqual(directives.get("object-src"), ["'none'"], urlPath);
    for (const host of songHosts) {
      assert.ok(directives.get("media-src").includes(`https://${host}`), `${urlPath} plays ${host}`);
    }
  }

  for (const urlPath of ["/", "/about?from=a%20link", "/web/app.wasm"]) {
    const { status, headers } = await get(nginx.httpUrl, urlPath);
    assert.equal(status, 301, `http ${urlPath} moves`);
    // The recipe sends visitors to the standard HTTPS port of the name they asked for.
    assert.equal(headers.get("location"), `https://127.0.0.1${urlPath}`);
    assert.equal(headers.get("strict-transport-security"), null, "HSTS is for HTTPS alone");
  }
});

async function waitStyled(what) {
  // A sheet served under the wrong type is refused, and then it has no rules.
  const sheets = await page.evaluate(() => [...document.querySelectorAll('link[rel="stylesheet"]')]
    .map((link) => [new URL(link.href).pathname, link.sheet ? link.sheet.cssRules.length : -1]));
  assert.ok(sheets.length >= 6, `${what} links its style sheets`);
  for (const [href, rules] of sheets) assert.ok(rules > 0, `${what}: ${href} applies`);
  // The main sheet's night sky behind every page.
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor),
               "rgb(20, 10, 30)", `${what} is styled`);
}

test("every route goes live with its style sheets, and the worker installs", { timeout: 120000 },
     async () => {
  for (const route of routes) {
    const response = await page.goto(nginx.url + route);
    assert.equal(response.status(), 200, `${route} is served`);
    await waitLive(page);
    await waitStyled(route);
    assert.deepEqual(await page.evaluate(() => window.policyViolations), [],
                     `${route} keeps to its content security policy`);
  }
  const version = await page.evaluate(() => window.pwa.version);
  await pollUntil(async () => {
    const names = await page.evaluate(() => caches.keys());
    const active = await page.evaluate(() =>
      navigator.serviceWorker.getRegistration().then((r) => r?.active?.state ?? null));
    return names.includes(`app-${version}`) && active === "activated";
  }, { timeoutMs: 30000, intervalMs: 100, what: "the offline worker to install" });
  errors.assertNone("the routes");
});

// A comment posted from the local address `from`, claiming to be forwarded for another.
async function postComment(url, from, forwardedFor) {
  const body = JSON.stringify({ name: "Bob", message: `claims to be ${forwardedFor}` });
  const response = await httpsRequest(url, {
    ca: certificate.cert,
    method: "POST",
    localAddress: from,
    headers: { "content-type": "application/json", "x-forwarded-for": forwardedFor,
               "content-length": Buffer.byteLength(body) },
    body,
  });
  return response.status;
}

test("a comment goes to the API through nginx and comes back in the list", { timeout: 60000 },
     async () => {
  const apiRequests = [];
  const record = (request) => {
    if (new URL(request.url()).pathname.startsWith("/api/")) apiRequests.push(request.url());
  };
  page.on("request", record);
  await page.goto(nginx.url + "/");
  await waitLive(page);
  await page.waitForFunction(() => localStorage.getItem("lasthash") !== null, null, { polling: 50 });

  const message = `Hello through nginx at ${Date.now()}`;
  await page.locator("input#name").fill("Ann");
  await page.locator("textarea#message").fill(message);
  await page.locator('form.guestbook-form input[type="submit"]').click();
  await page.waitForFunction((message) =>
    document.querySelector("#right .comment .comment-message p")?.textContent === message,
    message, { polling: 50 });
  page.off("request", record);

  const [newest] = await (await fetch(`${api.url}/comment`)).json();
  assert.deepEqual([newest.name, newest.message], ["Ann", message], "the API stored it");
  assert.ok(apiRequests.every((url) => url.startsWith(`${nginx.url}/api/`)));
  assert.ok(apiRequests.some((url) => url === `${nginx.url}/api/comment`),
            `the page posted through nginx: ${apiRequests}`);
  errors.assertNone("the guestbook");

  // nginx tells the API who each visitor is, and a visitor's own X-Forwarded-For can't pass
  // for someone else. Loopback has many addresses: two visitors, each limited on its own.
  const post = (from, forwardedFor) => postComment(`${nginx.url}/api/comment`, from, forwardedFor);
  assert.deepEqual([await post("127.0.0.5", "203.0.113.1"), await post("127.0.0.5", "203.0.113.2"),
                    await post("127.0.0.5", "203.0.113.3"), await post("127.0.0.6", "203.0.113.3")],
                   [200, 200, 429, 200]);
});

const titles = { "/": "Homepage", "/about": "About me", "/galaxies": "Galaxies",
                 "/undertale": "Undertale", "/blog": "Blog", "/music": "Music!" };

const bannerBox = ".main > .left > .leftbarblock";
const mainBox = "#right > .contentblock";
const banner = [bannerBox, "/web/blocks/snippets/bannerpanel.html"];
const fragments = {
  "/": [banner, [mainBox, "/web/blocks/pages/intro.html"]],
  "/about": [banner, [mainBox, "/web/blocks/pages/about.html"]],
  "/galaxies": [banner],
  "/undertale": [banner, [mainBox, "/web/blocks/pages/undertale.html"]],
  "/blog": [],
  "/music": [banner],
};

// What a route shows once everything it fetches has come: its boxes and its pictures.
// The blog's list comes from the API, which admits only nginx's origin.
async function shown(on, route, { blogList = true } = {}) {
  for (const [box, url] of fragments[route]) await waitFragment(on, box, url);
  if (route === "/blog" && blogList) await on.locator("p.blogpost-titles").first().waitFor();
  return on.evaluate(async () => {
    const images = await Promise.all([...document.querySelectorAll("img")].map((image) =>
      image.decode().then(() => [new URL(image.src).pathname, image.naturalWidth],
                          () => [new URL(image.src).pathname, 0])));
    const boxes = [...document.querySelectorAll(".leftbarblock, .contentblock")]
      .map((box) => box.innerHTML);
    return { images, boxes };
  }).then((seen) => ({ route, ...seen }));
}

// Every route opened under a worker in control, and every post read, as a visitor would.
async function visitEverything(on, base, { blogList = true } = {}) {
  await on.goto(base + "/");
  await waitLive(on);
  await on.evaluate(() => navigator.serviceWorker.ready);
  await on.waitForFunction(() => !!navigator.serviceWorker.controller, null, { polling: 50 });
  const seen = [];
  for (const route of routes) {
    await on.goto(base + route);
    await waitLive(on);
    seen.push(await shown(on, route, { blogList }));
  }
  const posts = readdirSync(path.join(dir, "web/blocks/posts")).filter((name) => name.endsWith(".html"))
    .map((name) => `/web/blocks/posts/${name}`);
  const read = await on.evaluate((urls) => Promise.all(urls.map((url) =>
    fetch(url).then((response) => response.text()))), posts);
  return { seen, posts, read };
}

// The paths the page's worker keeps for `version`.
const keptPaths = (on, version) => on.evaluate(async (name) => {
  const cache = await caches.open(name);
  return (await cache.keys()).filter((request) => new URL(request.url).origin === location.origin)
    .map((request) => new URL(request.url).pathname).sort();
}, `app-${version}`);

let onlineVisit;

test("the worker keeps the same entries behind nginx as from the site's own server",
     { timeout: 120000 }, async (t) => {
  const version = await page.evaluate(() => window.pwa.version);
  onlineVisit = await visitEverything(page, nginx.url);
  const fromSite = await browser.newPage({ serviceWorkers: "allow" });
  try {
    const siteVisit = await visitEverything(fromSite.page, site.url, { blogList: false });
    assert.deepEqual(siteVisit.read, onlineVisit.read, "the same posts from both");
    let behindNginx = [];
    let fromOwnServer = [];
    // Kept once the origin is seen to serve this version still: a moment after each answer.
    await pollUntil(async () => {
      [behindNginx, fromOwnServer] = await Promise.all([keptPaths(page, version),
                                                        keptPaths(fromSite.page, version)]);
      return behindNginx.join() === fromOwnServer.join() &&
             onlineVisit.posts.every((post) => behindNginx.includes(post));
    }, { timeoutMs: 30000, intervalMs: 100, what: "the same kept entries" }).catch(() => {});
    assert.deepEqual(behindNginx, fromOwnServer);
    t.diagnostic(`${behindNginx.length} entries kept behind nginx and from the site's own server`);
    for (const route of routes) assert.ok(behindNginx.includes(route), `${route} is kept`);
    for (const { route, images } of onlineVisit.seen) {
      for (const [src, width] of images) {
        assert.ok(width > 0, `${route}: ${src} shows online`);
        assert.ok(behindNginx.includes(src), `${route}: ${src} is kept`);
      }
    }
    for (const post of onlineVisit.posts) assert.ok(behindNginx.includes(post), `${post} is kept`);
  } finally {
    await fromSite.context.close();
  }
});

test("with nginx stopped, every route shows all it showed, and every post read opens",
     { timeout: 90000 }, async () => {
  assert.ok(onlineVisit, "the routes were visited online");
  await nginx.stop();
  for (const route of routes) {
    await page.goto(nginx.url + route);
    await waitLive(page);
    await page.waitForFunction((title) => document.title === title, titles[route], { polling: 50 });
    await waitStyled(`${route} offline`);
    const online = onlineVisit.seen.find((seen) => seen.route === route);
    assert.deepEqual(await shown(page, route), online, `${route} offline as online`);
  }
  assert.equal(await page.locator(`${pane} a.menuitem-link`).count(), 4);
  const read = await page.evaluate((urls) => Promise.all(urls.map((url) =>
    fetch(url).then((response) => response.text()))), onlineVisit.posts);
  assert.deepEqual(read, onlineVisit.read, "every post read opens offline");
});
