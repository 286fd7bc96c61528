// Logs rotated the usual way: the real logrotate with the shipped configuration, its folder
// moved to a temp folder and its signal sent to the programs under test, while numbered
// requests keep coming. A hang-up neither stops nor restarts either program.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { gunzipSync } from "node:zlib";
import { Api } from "./lib/api.js";
import { makeTempDir, pollUntil, removeTempDir, repoRoot, ServerProcess, startOnFreePort } from "./lib/process.js";

const run = promisify(execFile);

async function startSite(dir, env = {}) {
  return startOnFreePort(async (port) => {
    const site = new ServerProcess({
      program: "build/native/orbelune", cwd: dir, port,
      env: { ORBELUNE_ADDRESS: `127.0.0.1:${port}`, ...env },
    });
    await site.start();
    return site;
  });
}

// A first start on a fresh database says so; that line is not about the logs.
function withoutNewDatabaseLine(output) {
  return output.replace(/^\S+ \S+ api: made a new database at .*\n/m, "");
}

// The shipped configuration, rotating the logs in `dir` and signalling `pids` itself.
function rotationConfig(dir, pids) {
  const shipped = readFileSync(path.join(repoRoot, "packaging/logrotate"), "utf8");
  const config = shipped
    .replaceAll("/var/log/orbelune/", `${dir}/`)
    .replace(/postrotate\n[^]*?\n\s*endscript/, `postrotate\n\t\tkill -HUP ${pids.join(" ")}\n\tendscript`);
  assert.notEqual(config.indexOf(`${dir}/*.log {`), -1, "the shipped file rotates a folder's *.log");
  assert.match(config, /kill -HUP/, "the shipped file signals in postrotate");
  assert.doesNotMatch(config, /copytruncate/);
  return config;
}

// The numbers of the n= queries in every file of `name`'s rotation, compressed or not, each
// line checked whole.
function loggedNumbers(dir, name) {
  const numbers = [];
  for (const file of readdirSync(dir).filter((f) => f === name || f.startsWith(`${name}.`))) {
    const bytes = readFileSync(path.join(dir, file));
    const text = (file.endsWith(".gz") ? gunzipSync(bytes) : bytes).toString("utf8");
    assert.ok(text === "" || text.endsWith("\n"), `${file} ends with a whole line`);
    for (const line of text.split("\n").slice(0, -1)) {
      assert.match(line, /^127\.0\.0\.1 - - \[[^\]]+\] "[A-Z]+ \S+ HTTP\/1\.1" \d{3} \d+ "-" "[^"]*"$/, file);
      const numbered = /[?&]n=(\d+) /.exec(line);
      if (numbered) numbers.push(Number(numbered[1]));
    }
  }
  return numbers;
}

function assertEachOnce(numbers, sent, what) {
  const counts = new Array(sent).fill(0);
  for (const n of numbers) counts[n]++;
  const lost = counts.flatMap((c, n) => (c === 0 ? [n] : []));
  const twice = counts.flatMap((c, n) => (c > 1 ? [n] : []));
  assert.deepEqual({ lost: lost.slice(0, 10), twice: twice.slice(0, 10) }, { lost: [], twice: [] },
                   `${what}: ${lost.length} lost, ${twice.length} written more than once of ${sent}`);
}

test("logrotate's shipped configuration rotates both access logs under load, no line lost or twice", async () => {
  const dir = makeTempDir("orbelune-rotate-");
  const siteLog = path.join(dir, "access.log");
  const apiLog = path.join(dir, "api-access.log");
  const site = await startSite(dir, { ORBELUNE_ACCESS_LOG: siteLog });
  const api = new Api({ siteOrigin: site.url, env: { ORBELUNE_API_ACCESS_LOG: apiLog } });
  try {
    await api.start();
    const configFile = path.join(dir, "logrotate.conf");
    writeFileSync(configFile, rotationConfig(dir, [site.child.pid, api.server.child.pid]), { mode: 0o644 });

    const rotations = 3;
    let rotated = false;
    const sent = { site: 0, api: 0 };
    let failed = null;
    // Clients that ask until the rotations are over, with a number in each request.
    const client = async (target, which) => {
      while (!failed && (!rotated || sent[which] < 500)) {
        const n = sent[which]++;
        const answer = await fetch(`${target}n=${n}`, { headers: { "Accept-Encoding": "identity" } });
        await answer.arrayBuffer();
        assert.equal(answer.status, 200, `${target}n=${n}`);
      }
    };
    const written = (file) => {
      if (failed) throw Object.assign(failed, { fatal: true });
      return existsSync(file) && statSync(file).size > 0;
    };
    const clients = [];
    for (let i = 0; i < 4; i++) {
      for (const [target, which] of [[`${site.url}/about?`, "site"], [`${api.url}/commenthash?`, "api"]]) {
        clients.push(client(target, which).catch((err) => { failed = err; }));
      }
    }
    for (let r = 0; r < rotations; r++) {
      // Each rotation once both programs write to the files the last one left them to make.
      await pollUntil(() => written(siteLog) && written(apiLog), { timeoutMs: 30000, what: "lines in both new logs" });
      await run("logrotate", ["--force", "--state", path.join(dir, "logrotate.state"), configFile]);
    }
    await pollUntil(() => written(siteLog) && written(apiLog), { timeoutMs: 30000, what: "lines after the last rotation" });
    rotated = true;
    await Promise.all(clients);
    if (failed) throw failed;
    // Their logs write what they hold before the programs end.
    await site.stop();
    await api.server.stop();

    const files = readdirSync(dir);
    assert.ok(files.includes("access.log.1") && files.includes(`access.log.${rotations}.gz`), files.join(" "));
    assert.ok(files.includes("api-access.log.1") && files.includes(`api-access.log.${rotations}.gz`), files.join(" "));
    assertEachOnce(loggedNumbers(dir, "access.log"), sent.site, "the site's access log");
    assertEachOnce(loggedNumbers(dir, "api-access.log"), sent.api, "the API's access log");
    assert.equal(site.output, "", "a rotation is no news on standard error");
    assert.equal(withoutNewDatabaseLine(api.server.output), "");
  } finally {
    await site.stop();
    await api.dispose();
    removeTempDir(dir);
  }
});

test("SIGHUP leaves both programs serving, with or without an access log", async () => {
  const dir = makeTempDir("orbelune-hangup-");
  const site = await startSite(dir);
  const api = new Api({ siteOrigin: site.url, env: { ORBELUNE_API_ACCESS_LOG: path.join(dir, "api-access.log") } });
  try {
    await api.start();
    for (const [server, readyPath] of [[site, "/about"], [api.server, "/commenthash"]]) {
      const pid = server.child.pid;
      for (let i = 0; i < 3; i++) {
        server.child.kill("SIGHUP");
        const answer = await fetch(server.url + readyPath);
        await answer.arrayBuffer();
        assert.equal(answer.status, 200, server.program);
      }
      assert.equal(server.child.exitCode, null, `${server.program} still runs`);
      assert.equal(server.child.signalCode, null);
      assert.equal(server.child.pid, pid);
    }
    await site.stop();
    await api.server.stop();
    assert.equal(site.output, "");
    assert.equal(withoutNewDatabaseLine(api.server.output), "");
  } finally {
    await site.stop();
    await api.dispose();
    removeTempDir(dir);
  }
});
