// The Debian package as `make package` makes it from the native build: what lintian says of
// it, the files dpkg installs from it into a scratch root (stripped programs, conffiles,
// documents, manual pages, units), those programs started the way its units start them, and
// a purge that takes every file back.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import zlib from "node:zlib";
import { makeTempDir, repoRoot } from "./lib/process.js";
import { startAsUnit, unitNames, unitSettings } from "./lib/units.js";

const buildDir = path.join(repoRoot, "build/native");
const programs = ["orbelune", "orbelune-api", "pwa-precompress"];

function run(command, args, { cwd = repoRoot } = {}) {
  const result = spawnSync(command, args, { cwd, encoding: "utf8" });
  assert.equal(result.status, 0, `${command} ${args.join(" ")}:\n${result.stdout}${result.stderr}`);
  return result;
}

let dir;
let deb;
let root;
let servers = [];

// dpkg acting on the scratch root alone: its database and log there, the maintainer scripts
// run from this system's shell with DPKG_ROOT set, the libraries the package depends on
// taken as this system's.
function dpkg(...args) {
  return run("dpkg", [`--root=${root}`, `--log=${path.join(dir, "dpkg.log")}`,
                      "--force-script-chrootless", "--force-depends", ...args]);
}

function installedField(field) {
  return run("dpkg-query", [`--admindir=${path.join(root, "var/lib/dpkg")}`, "--show",
                            `--showformat=\${${field}}`, "orbelune"]).stdout;
}

before(() => {
  dir = makeTempDir("orbelune-package-");
  // The package goes to a folder of its own, and so does CPack's staging.
  run("cpack", ["-G", "DEB", "-B", path.join(dir, "out")], { cwd: buildDir });
  const [name] = readdirSync(path.join(dir, "out")).filter((file) => file.endsWith(".deb"));
  assert.match(name ?? "", /^orbelune_[0-9.]+_[a-z0-9]+\.deb$/);
  deb = path.join(dir, "out", name);
  root = path.join(dir, "root");
  for (const folder of ["info", "updates"]) {
    mkdirSync(path.join(root, "var/lib/dpkg", folder), { recursive: true });
  }
  writeFileSync(path.join(root, "var/lib/dpkg/status"), "");
  dpkg("--install", deb);
});

after(async () => {
  for (const server of servers) await server.stop();
});

const installed = (file) => path.join(root, file);
const sameFile = (packaged, source) =>
  assert.ok(readFileSync(installed(packaged)).equals(readFileSync(path.join(repoRoot, source))),
            `${packaged} is ${source}`);

test("lintian finds no error or warning in the package", (t) => {
  const result = spawnSync("lintian", ["--fail-on", "error,warning", deb], { encoding: "utf8" });
  assert.equal(result.status, 0, `lintian:\n${result.stdout}${result.stderr}`);
  if (result.stdout.trim()) t.diagnostic(result.stdout.trim());
});

test("the package's programs are stripped ELF files, and its settings are conffiles", () => {
  for (const program of programs) {
    const file = installed(`usr/bin/${program}`);
    assert.equal(readFileSync(file).subarray(0, 4).toString("latin1"), "\x7fELF", program);
    const sections = run("readelf", ["--section-headers", "--wide", file]).stdout;
    assert.doesNotMatch(sections, /\s\.(symtab|debug_info)\s/, `${program} is stripped`);
  }
  // As dpkg recorded them: " /etc/default/orbelune <md5sum>" a line.
  const conffiles = installedField("Conffiles").trim().split("\n")
    .map((line) => line.trim().split(" ")[0]);
  assert.deepEqual(conffiles.sort(), ["/etc/default/orbelune", "/etc/logrotate.d/orbelune"]);
  for (const conffile of conffiles) assert.ok(existsSync(installed(conffile)), conffile);
  sameFile("etc/default/orbelune", "packaging/systemd/orbelune.default");
  sameFile("etc/logrotate.d/orbelune", "packaging/logrotate");
});

test("the package holds both READMEs apart, the recipe, the copyright and the changelog", () => {
  const docs = "usr/share/doc/orbelune";
  sameFile(`${docs}/README.md`, "README.md");
  sameFile(`${docs}/README.api.md`, "api/README.md");
  sameFile(`${docs}/examples/nginx.conf`, "docs/deploy/nginx.conf");
  sameFile(`${docs}/copyright`, "packaging/debian/copyright");
  const version = installedField("Version");
  const changelog = zlib.gunzipSync(readFileSync(installed(`${docs}/changelog.gz`))).toString();
  assert.ok(changelog.startsWith(`orbelune (${version}) `), "the changelog's newest entry");
});

test("each program has a manual page made from its own --help", () => {
  // What each one's --help says, as the page must say it too.
  const helpPhrases = {
    "orbelune": ["ORBELUNE_ACCESS_LOG", "GEN_STATIC_SITE"],
    "orbelune-api": ["delete-comment", "backup FILE", "README.api.md"],
    "pwa-precompress": ["gzip_static", "FOLDER"],
  };
  for (const program of programs) {
    const page = zlib.gunzipSync(readFileSync(installed(`usr/share/man/man1/${program}.1.gz`)))
      .toString().replaceAll("\\-", "-");
    assert.match(page, new RegExp(`^\\.TH ${program.toUpperCase()} "?1"? `, "m"), program);
    assert.match(page, new RegExp(`^\\.SH NAME\\n${program} - \\S`, "m"), `${program}'s NAME`);
    for (const phrase of helpPhrases[program]) {
      assert.ok(page.replace(/\s+/g, " ").includes(phrase), `${program}(1) says "${phrase}"`);
    }
  }
});

test("the package's units start /usr/bin and point to documents it holds", () => {
  const units = unitNames.map((unit) => installed(`usr/lib/systemd/system/${unit}`));
  for (const unit of units) {
    const settings = unitSettings(unit);
    const name = path.basename(unit, ".service");
    assert.deepEqual(settings.get("ExecStart"), [`/usr/bin/${name}`]);
    const documents = settings.get("Documentation")[0].split(" ");
    assert.ok(documents.includes(`man:${name}(1)`), `${name}'s unit names its manual page`);
    for (const document of documents.filter((entry) => entry.startsWith("file://"))) {
      assert.ok(existsSync(installed(document.slice("file://".length))), `${name}: ${document}`);
    }
  }
  assert.ok(unitSettings(units[1]).get("Documentation")[0].includes("/README.api.md"),
            "the API's unit points to the API's README");
  run("systemd-analyze", ["verify", "--man=no", "--recursive-errors=no", `--root=${root}`, ...units]);
});

test("the installed programs serve, started with what the package's units set", async () => {
  const stateRoot = path.join(dir, "var-lib");
  mkdirSync(path.join(stateRoot, "orbelune"), { recursive: true });
  const started = async (unit, addressSetting, readyPath, env) => {
    const server = await startAsUnit(installed(`usr/lib/systemd/system/${unit}`),
                                     { root, stateRoot, addressSetting, readyPath, env });
    servers.push(server);
    return server;
  };
  const site = await started("orbelune.service", "ORBELUNE_ADDRESS", "/", {});
  const api = await started("orbelune-api.service", "ORBELUNE_API_ADDRESS", "/commenthash",
                            { ORBELUNE_API_ORIGINS: site.url });
  for (const urlPath of ["/", "/web/app.wasm", "/web/static/style.css"]) {
    assert.equal((await fetch(site.url + urlPath)).status, 200, `${urlPath} is served`);
  }
  const posts = await (await fetch(api.url + "/blogpost")).json();
  assert.ok(posts.length > 0, "the API seeds its posts from the package's seed");
  for (const server of servers.splice(0)) await server.stop();
});

test("a purge takes back every file of the package, its conffiles too", () => {
  dpkg("--purge", "orbelune");
  const left = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(file);
      else left.push(path.relative(root, file));
    }
  };
  walk(root);
  assert.deepEqual(left.filter((file) => !file.startsWith("var/lib/dpkg/")), []);
});
