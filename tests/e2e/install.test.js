// `cmake --install` as an owner runs it: into a prefix and into a staging folder (DESTDIR), the
// tree it leaves, the systemd units it writes (checked by systemd-analyze without a running
// systemd), and the installed programs started the way those units start them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";
import zlib from "node:zlib";
import { makeTempDir, pollUntil, repoRoot } from "./lib/process.js";
import { startAsUnit, unitNames, unitSettings } from "./lib/units.js";

// What an install holds, relative to its prefix.
const installedFiles = [
  "bin/orbelune",
  "bin/orbelune-api",
  "bin/pwa-precompress",
  "share/orbelune/web/app.wasm",
  "share/orbelune/web/app-runtime.js",
  "share/orbelune/web/static/style.css",
  "share/orbelune/web/blocks/pages/about.html",
  "share/orbelune/web/robots.txt",
  "share/orbelune/web/sitemap.xml",
  "share/orbelune/allowlist.txt",
  "share/orbelune/seed/blogposts.json",
  "lib/systemd/system/orbelune.service",
  "lib/systemd/system/orbelune-api.service",
  "share/doc/orbelune/examples/orbelune.default",
  "share/doc/orbelune/examples/nginx.conf",
  "share/doc/orbelune/README.md",
  "share/doc/orbelune/README.api.md",
  "share/man/man1/orbelune.1.gz",
  "share/man/man1/orbelune-api.1.gz",
  "share/man/man1/pwa-precompress.1.gz",
  "share/doc/orbelune/examples/logrotate",
];

function run(command, args, { env = {}, allowFailure = false } = {}) {
  const result = spawnSync(command, args, { cwd: repoRoot, env: { ...process.env, ...env },
                                            encoding: "utf8" });
  if (!allowFailure) {
    assert.equal(result.status, 0, `${command} ${args.join(" ")}:\n${result.stdout}${result.stderr}`);
  }
  return result;
}

let dir;
let prefix;
let stage;
let servers = [];
let installedSite;
let contentFolder;

before(() => {
  dir = makeTempDir("orbelune-install-");
  prefix = path.join(dir, "prefix");
  stage = path.join(dir, "stage");
  run("cmake", ["--install", "build/native", "--prefix", prefix]);
  run("cmake", ["--install", "build/native", "--prefix", "/usr"], { env: { DESTDIR: stage } });
});

after(async () => {
  for (const server of servers) await server.stop();
});

test("an install into a prefix and one staged in DESTDIR hold the same tree, named for where it runs",
     () => {
  for (const [root, installedAt] of [[prefix, prefix], [path.join(stage, "usr"), "/usr"]]) {
    for (const file of installedFiles) {
      assert.ok(existsSync(path.join(root, file)), `${file} is installed under ${root}`);
    }
    assert.equal(readFileSync(path.join(root, "share/orbelune/web/app.wasm")).subarray(0, 4)
                   .toString("latin1"), "\0asm", "the browser module is installed");
    // A file server sends these in place of the files: each reads back as its file.
    for (const file of ["app.wasm", "app-runtime.js", "static/style.css", "sitemap.xml"]) {
      const installed = (suffix) => readFileSync(path.join(root, "share/orbelune/web", file + suffix));
      assert.ok(zlib.gunzipSync(installed(".gz")).equals(installed("")), `${file}.gz under ${root}`);
      assert.ok(zlib.brotliDecompressSync(installed(".br")).equals(installed("")),
                `${file}.br under ${root}`);
    }
    for (const unit of unitNames) {
      const text = readFileSync(path.join(root, "lib/systemd/system", unit), "utf8");
      assert.doesNotMatch(text, /@[A-Z_]+@/, `${unit} has every placeholder filled`);
      assert.ok(!text.includes(stage), `${unit} names the installed paths, never the staging folder`);
      const [execStart] = unitSettings(path.join(root, "lib/systemd/system", unit)).get("ExecStart");
      assert.equal(execStart, `${installedAt}/bin/${unit.replace(".service", "")}`);
    }
  }
  assert.deepEqual(readdirSync(stage), ["usr"], "a staged install writes only under its prefix");
});

test("systemd-analyze accepts both units of the staged tree", (t) => {
  const units = unitNames.map((unit) => path.join(stage, "usr/lib/systemd/system", unit));
  // The staged tree is the root, so the programs the units start are found there; the units
  // they reach on a real system (sysinit.target, ...) are not part of this tree.
  run("systemd-analyze", ["verify", "--man=no", "--recursive-errors=no", `--root=${stage}`, ...units]);
  for (const unit of units) {
    const security = run("systemd-analyze",
                         ["security", "--offline=yes", `--root=${stage}`, "--no-pager", unit],
                         { allowFailure: true });
    const score = security.stdout.match(/Overall exposure level for .*/)?.[0];
    assert.ok(score, `systemd-analyze security rates ${path.basename(unit)}:\n${security.stderr}`);
    t.diagnostic(score);
  }
});

test("the installed programs serve, started with what their units set", async () => {
  const units = path.join(prefix, "lib/systemd/system");
  const stateRoot = path.join(dir, "var-lib");
  const stateFolder = path.join(stateRoot, "orbelune");
  mkdirSync(stateFolder, { recursive: true });
  const started = async (unit, addressSetting, readyPath, env) => {
    const server = await startAsUnit(path.join(units, unit),
                                     { stateRoot, addressSetting, readyPath, env });
    servers.push(server);
    return server;
  };

  const site = await started("orbelune.service", "ORBELUNE_ADDRESS", "/", {});
  installedSite = site;
  contentFolder = path.join(stateFolder, "content");
  const api = await started("orbelune-api.service", "ORBELUNE_API_ADDRESS", "/commenthash",
                            { ORBELUNE_API_ORIGINS: site.url });

  for (const [urlPath, type] of [["/", "text/html"], ["/web/app.wasm", "application/wasm"],
                                 ["/web/static/style.css", "text/css"]]) {
    const response = await fetch(site.url + urlPath);
    assert.equal(response.status, 200, `${urlPath} is served from the installed tree`);
    assert.ok(response.headers.get("content-type").startsWith(type), urlPath);
  }
  assert.match(await (await fetch(site.url + "/robots.txt")).text(),
               new RegExp(`Sitemap: ${site.url}/sitemap.xml`));
  assert.ok(existsSync(path.join(stateFolder, "staticsite/index.html")),
            "the static copy is written into the state folder");

  const posts = await (await fetch(api.url + "/blogpost")).json();
  assert.ok(posts.length > 0, "the API seeds its posts from the installed seed");
  assert.ok(existsSync(path.join(stateFolder, "orbelune-api.db")),
            "the API's database lies in the state folder");
});

// The body as sent, undecoded, with the status and the fields.
function rawGet(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    }).on("error", reject);
  });
}

const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (body) => body };

test("the owner's posts live in the content folder: an edit shows in every encoding and " +
     "revalidation, a removal is 404, and another install keeps them", { timeout: 60000 },
     async () => {
  assert.ok(installedSite, "the installed server runs");
  const post = "/web/blocks/posts/hello-world.html";
  const packaged = readFileSync(path.join(prefix, "share/orbelune", post.slice(1)), "utf8");
  const before = await rawGet(installedSite.url + post, {});
  assert.equal(before.body.toString("utf8"), packaged);
  const versionTag = before.headers.etag;

  const edit = "<p>The owner's edit, longer than what the package had to say.</p>\n";
  mkdirSync(path.join(contentFolder, "blocks/posts"), { recursive: true });
  writeFileSync(path.join(contentFolder, "blocks/posts/hello-world.html"), edit);
  const mine = "/web/blocks/posts/mine.html";
  writeFileSync(path.join(contentFolder, "blocks/posts/mine.html"), "<p>mine</p>\n");
  await pollUntil(async () => (await rawGet(installedSite.url + post, {})).body.toString() === edit,
                  { timeoutMs: 10000, what: "the edit to be served" });
  for (const encoding of ["none", "gzip", "br"]) {
    for (const tag of [undefined, versionTag]) {
      const headers = { "accept-encoding": encoding === "none" ? "identity" : encoding };
      if (tag) headers["if-none-match"] = tag;
      const answer = await rawGet(installedSite.url + post, headers);
      assert.equal(answer.status, 200, `${encoding}, ${tag ?? "no tag"}`);
      assert.equal(answer.headers["content-encoding"], encoding === "none" ? undefined : encoding);
      assert.equal(decode[encoding](answer.body).toString("utf8"), edit, `${encoding}, ${tag}`);
      assert.notEqual(answer.headers.etag, versionTag, "the edit is tagged as its own");
    }
  }
  const mineTag = (await rawGet(installedSite.url + mine, {})).headers.etag;
  rmSync(path.join(contentFolder, "blocks/posts/mine.html"));
  await pollUntil(async () => (await rawGet(installedSite.url + mine, {})).status === 404,
                  { timeoutMs: 10000, what: "the removed post to be gone" });
  assert.equal((await rawGet(installedSite.url + mine, { "if-none-match": mineTag })).status, 404,
               "a copy of a removed file is never confirmed");

  run("cmake", ["--install", "build/native", "--prefix", prefix]);
  assert.equal(readFileSync(path.join(contentFolder, "blocks/posts/hello-world.html"), "utf8"), edit,
               "an install never writes the owner's folder");
  assert.equal((await rawGet(installedSite.url + post, {})).body.toString("utf8"), edit);
});
