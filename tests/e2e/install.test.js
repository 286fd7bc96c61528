// `cmake --install` as an owner runs it: into a prefix and into a staging folder (DESTDIR), the
// tree it leaves, the systemd units it writes (checked by systemd-analyze without a running
// systemd), and the installed programs started the way those units start them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import zlib from "node:zlib";
import { makeTempDir, repoRoot } from "./lib/process.js";
import { startAsUnit, unitNames, unitSettings } from "./lib/units.js";

// What an install holds, relative to its prefix.
const installedFiles = [
  "bin/orbelune",
  "bin/orbelune-api",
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
