// scripts/run, as `make run` starts it, in a copy of the repository's root made of links (so that
// its development database and static copy stay in the test's folder): the address it prints is
// the one served, the API admits the page's origin wherever the site moved, the development
// database lives outside build/, SIGTERM stops both programs, and a taken port is said plainly.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, symlinkSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import { freePort, makeTempDir, pollUntil, removeTempDir, repoRoot } from "./lib/process.js";

function repositoryOfLinks() {
  const root = makeTempDir("orbelune-run-");
  for (const name of ["scripts", "web", "api"]) symlinkSync(path.join(repoRoot, name), path.join(root, name));
  mkdirSync(path.join(root, "build"));
  symlinkSync(path.join(repoRoot, "build/native"), path.join(root, "build/native"));
  return root;
}

function startRunner(root, env) {
  const environment = { ...process.env, ...env };
  for (const name of ["ORBELUNE_API_DB", "ORBELUNE_API_ORIGINS", "API_URL"]) delete environment[name];
  const child = spawn(path.join(root, "scripts/run"), [], { cwd: root, env: environment, stdio: ["ignore", "pipe", "pipe"] });
  const ending = (event) => new Promise((resolve) => child.once(event, (code, signal) => resolve({ code, signal })));
  // "closed" comes once the output has been read to its end too, which "exited" may come before.
  const runner = { child, output: "", exited: ending("exit"), closed: ending("close") };
  child.stdout.on("data", (chunk) => { runner.output += chunk; });
  child.stderr.on("data", (chunk) => { runner.output += chunk; });
  return runner;
}

function refuses(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => { socket.destroy(); resolve(false); });
    socket.once("error", () => resolve(true));
  });
}

test("the runner serves where it says, with the API following the site's origin, and SIGTERM stops both", { timeout: 60000 }, async () => {
  const root = repositoryOfLinks();
  const [sitePort, apiPort] = [await freePort(), await freePort()];
  const runner = startRunner(root, { ORBELUNE_ADDRESS: `127.0.0.1:${sitePort}`, ORBELUNE_API_ADDRESS: `127.0.0.1:${apiPort}` });
  try {
    const siteUrl = `http://127.0.0.1:${sitePort}`;
    await pollUntil(() => runner.output.includes("Orbelune on"), { timeoutMs: 30000, what: `the runner's address line:\n${runner.output}` });
    assert.match(runner.output, new RegExp(`^Orbelune on ${siteUrl} \\(site API on http://127\\.0\\.0\\.1:${apiPort}\\)$`, "m"));
    const page = await fetch(`${siteUrl}/`);
    await page.arrayBuffer();
    assert.equal(page.status, 200);

    // What the guestbook's first request asks, from the page's origin.
    await pollUntil(() => fetch(`http://127.0.0.1:${apiPort}/commenthash`).then((r) => r.ok), { timeoutMs: 10000, what: "the API" });
    const answer = await fetch(`http://127.0.0.1:${apiPort}/commenthash`, { headers: { Origin: siteUrl } });
    await answer.arrayBuffer();
    assert.equal(answer.headers.get("access-control-allow-origin"), siteUrl);

    // The guestbook outlives `make clean`, and git does not see it.
    assert.ok(existsSync(path.join(root, "dev-data/orbelune-api.db")), "the development database in dev-data/");
    const cleaned = spawnSync("make", ["-n", "clean"], { cwd: repoRoot, encoding: "utf8" }).stdout;
    assert.match(cleaned, /^rm -rf /m);
    assert.doesNotMatch(cleaned, /dev-data/);
    assert.ok(!cleaned.split(/\s+/).some((removed) => removed === "." || "dev-data".startsWith(removed + "/")));
    assert.equal(spawnSync("git", ["check-ignore", "-q", "dev-data/orbelune-api.db"], { cwd: repoRoot }).status, 0);

    runner.child.kill("SIGTERM");
    const { code } = await Promise.race([runner.exited, new Promise((_, reject) => setTimeout(() => reject(new Error("the runner ignored SIGTERM")), 10000))]);
    assert.equal(code, 143);
    assert.ok(await refuses(sitePort), "the site stopped");
    assert.ok(await refuses(apiPort), "the API stopped");
  } finally {
    runner.child.kill("SIGKILL");
    removeTempDir(root);
  }
});

test("a taken site port is said plainly, and the API is stopped with it", { timeout: 60000 }, async () => {
  const root = repositoryOfLinks();
  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(0, "127.0.0.1", resolve));
  const sitePort = holder.address().port;
  const apiPort = await freePort();
  const runner = startRunner(root, { ORBELUNE_ADDRESS: `127.0.0.1:${sitePort}`, ORBELUNE_API_ADDRESS: `127.0.0.1:${apiPort}`,
                                     ORBELUNE_API_DB: "ignored" });
  try {
    const { code } = await runner.closed;
    assert.equal(code, 1);
    assert.match(runner.output, new RegExp(`^run: port ${sitePort} is taken by another program: nothing is served on http://127\\.0\\.0\\.1:${sitePort}$`, "m"));
    assert.doesNotMatch(runner.output, /Orbelune on/);
    assert.ok(await refuses(apiPort), "the API stopped");
  } finally {
    runner.child.kill("SIGKILL");
    holder.close();
    removeTempDir(root);
  }
});
