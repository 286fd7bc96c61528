// What the server says of itself: its command line, and the access log that an owner turns on.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import { makeTempDir, removeTempDir, repoRoot, ServerProcess, startOnFreePort } from "./lib/process.js";

const server = path.join(repoRoot, "build/native/orbelune");

function runOnce(args, env = {}) {
  const dir = makeTempDir("orbelune-args-");
  const run = spawnSync(server, args, { cwd: dir, env: { ...process.env, ...env }, encoding: "utf8", timeout: 10000 });
  const wroteCopy = existsSync(path.join(dir, "staticsite"));
  removeTempDir(dir);
  return { ...run, wroteCopy };
}

test("--help and --version answer and end; any other argument is a usage error", () => {
  const version = runOnce(["--version"]);
  assert.equal(version.status, 0);
  assert.match(version.stdout, /^orbelune \S+\n$/);
  assert.equal(version.wroteCopy, false, "--version writes no static copy");

  const help = runOnce(["--help"], { ORBELUNE_ADDRESS: "127.0.0.1:8123" });
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: orbelune \[--help \| --version\]\n/);
  assert.match(help.stdout, /on http:\/\/127\.0\.0\.1:8123,/, "names the address it would serve");
  for (const setting of ["ORBELUNE_ADDRESS", "API_URL", "ORBELUNE_PUBLIC_URL", "GEN_STATIC_SITE",
                         "ORBELUNE_ACCESS_LOG", "ORBELUNE_DEV"]) {
    assert.match(help.stdout, new RegExp(`\\n  ${setting} `), setting);
  }
  assert.equal(help.wroteCopy, false);
  assert.match(runOnce(["--help"], { ORBELUNE_ADDRESS: "" }).stdout, /on http:\/\/localhost:8000 \(every interface\)/);

  for (const args of [["--serve"], ["--help", "--version"]]) {
    const wrong = runOnce(args);
    assert.equal(wrong.status, 2, args.join(" "));
    assert.equal(wrong.stdout, "");
    assert.match(wrong.stderr, /^orbelune: .*\nUsage: orbelune/);
    assert.equal(wrong.wroteCopy, false, "a mistyped start writes and serves nothing");
  }
});

async function serveWithAccessLog(destination) {
  const dir = makeTempDir("orbelune-log-");
  const site = await startOnFreePort(async (port) => {
    const started = new ServerProcess({
      program: "build/native/orbelune", cwd: dir, port,
      env: { ORBELUNE_ADDRESS: `127.0.0.1:${port}`, ORBELUNE_ACCESS_LOG: destination },
    });
    await started.start();
    return started;
  });
  return { dir, site };
}

test("the access log writes one combined-format line per answer, to a file or standard output", async () => {
  const { dir, site } = await serveWithAccessLog("access.log");
  try {
    const asked = await fetch(`${site.url}/about?from=test`, {
      // Uncompressed, so that the bytes sent are the body read here.
      headers: { "User-Agent": 'a "quoted" agent', Referer: `${site.url}/`, "Accept-Encoding": "identity" },
    });
    const body = await asked.arrayBuffer();
    const missing = await fetch(`${site.url}/nothing-here`, { method: "HEAD" });
    await missing.arrayBuffer();
    // A request refused before it could be read is an answer too.
    const refused = await new Promise((resolve, reject) => {
      const socket = net.connect(site.port, "127.0.0.1", () => {
        socket.write(`GET /too-large HTTP/1.1\r\nHost: x\r\nX-Big: ${"a".repeat(10000)}\r\n\r\n`);
      });
      let answer = "";
      socket.on("data", (chunk) => { answer += chunk; });
      socket.on("end", () => { socket.destroy(); resolve(answer); });
      socket.on("error", reject);
    });
    assert.match(refused, /^HTTP\/1\.1 431 /);
    await site.stop();  // the log writes what it holds before the program ends

    const lines = readFileSync(path.join(dir, "access.log"), "utf8").split("\n");
    assert.equal(lines.pop(), "", "ends with a line break");
    const date = String.raw`\[\d{2}/[A-Z][a-z]{2}/\d{4}:\d{2}:\d{2}:\d{2} [+-]\d{4}\]`;
    // A line is written once its answer is out, so answers on different connections may be
    // logged in either order; the start's own readiness checks are the only other lines.
    const readiness = / "GET \/ HTTP\/1\.1" 200 /;
    const ours = lines.filter((line) => !readiness.test(line));
    const expected = [
      String.raw`^127\.0\.0\.1 - - ${date} "GET /about\?from=test HTTP/1\.1" 200 ${body.byteLength} "${site.url}/" "a \\x22quoted\\x22 agent"$`,
      String.raw`^127\.0\.0\.1 - - ${date} "HEAD /nothing-here HTTP/1\.1" 404 0 "-" "node"$`,
      String.raw`^127\.0\.0\.1 - - ${date} "-" 431 \d+ "-" "-"$`,
    ];
    assert.equal(ours.length, expected.length, lines.join("\n"));
    for (const pattern of expected) {
      assert.ok(ours.some((line) => new RegExp(pattern).test(line)), `${pattern}\n${lines.join("\n")}`);
    }
  } finally {
    await site.stop();
    removeTempDir(dir);
  }

  const toOutput = await serveWithAccessLog("-");
  try {
    await (await fetch(`${toOutput.site.url}/music`)).arrayBuffer();
    await toOutput.site.stop();
    assert.match(toOutput.site.output, /"GET \/music HTTP\/1\.1" 200 \d+ "-" "node"\n/);
  } finally {
    removeTempDir(toOutput.dir);
  }
});

test("without the setting the server writes nothing per answer, and a log it cannot open stops it", async () => {
  const { dir, site } = await serveWithAccessLog("");
  try {
    await (await fetch(`${site.url}/about`)).arrayBuffer();
    await site.stop();
    assert.equal(site.output, "", "the default output stays as it was");
  } finally {
    removeTempDir(dir);
  }

  const cannot = runOnce([], { ORBELUNE_ACCESS_LOG: "no-such-folder/access.log", ORBELUNE_ADDRESS: "127.0.0.1:0" });
  assert.equal(cannot.status, 1);
  assert.match(cannot.stderr, /^\d{4}\/\d{2}\/\d{2} \d{2}:\d{2}:\d{2} access log no-such-folder\/access\.log: No such file or directory\n$/);
});
