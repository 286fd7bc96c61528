// Child servers and temp folders that are gone when the test process ends, however it ends.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = fileURLToPath(new URL("../../../", import.meta.url));

const liveProcesses = new Set();
const tempDirs = new Set();
process.on("exit", () => {
  for (const child of liveProcesses) child.kill("SIGKILL");
  for (const dir of tempDirs) rmSync(dir, { recursive: true, force: true });
});
// A signal would end the process without "exit"; leaving through exit() runs the cleanup.
for (const [signal, number] of [["SIGINT", 2], ["SIGTERM", 15]]) {
  process.once(signal, () => process.exit(128 + number));
}

export function makeTempDir(prefix) {
  const dir = mkdtempSync(path.join(os.tmpdir(), prefix));
  tempDirs.add(dir);
  return dir;
}

export function removeTempDir(dir) {
  rmSync(dir, { recursive: true, force: true });
  tempDirs.delete(dir);
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.unref();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Runs `start(port)` with free ports until it succeeds. A port is only free until someone takes
// it: a start whose program ended at once (the fatal errors of ServerProcess.start) is tried
// again on another port, up to `attempts` times; anything else fails at once.
export async function startOnFreePort(start, { attempts = 3 } = {}) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    try {
      return await start(port);
    } catch (err) {
      if (!err.fatal || attempt >= attempts) throw err;
    }
  }
}

// Polls until `check` returns a value; the bound keeps a broken server from hanging the suite.
// An error marked `fatal` ends the wait at once.
export async function pollUntil(check, { timeoutMs, intervalMs = 50, what }) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value !== undefined && value !== false) return value;
    } catch (err) {
      if (err.fatal) throw err;
      lastError = err;
    }
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}` +
                  (lastError ? `: ${lastError.message}` : ""));
}

// Waits for the child to exit, escalating to SIGKILL if it ignores SIGTERM.
function terminate(child, graceMs = 5000) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), graceMs);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

// One program (of the repo's build, or by its absolute path) serving HTTP on a loopback port,
// ready once `readyPath` answers 200 (or `readyStatus`, for a server that only redirects).
export class ServerProcess {
  constructor({ program, args = [], cwd, env, port, readyPath = "/", readyStatus = null,
                startTimeoutMs = 30000 }) {
    this.program = program;
    this.args = args;
    this.cwd = cwd;
    this.env = env;
    this.port = port;
    this.readyPath = readyPath;
    this.readyStatus = readyStatus;
    this.startTimeoutMs = startTimeoutMs;
    this.child = null;
    this.output = "";
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  async start() {
    const binary = path.isAbsolute(this.program) ? this.program : path.join(repoRoot, this.program);
    if (!existsSync(binary)) throw new Error(`${this.program} is missing: build the native preset first`);
    const child = spawn(binary, this.args, {
      cwd: this.cwd,
      env: { ...process.env, ...this.env },
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.child = child;
    liveProcesses.add(child);
    const keep = (chunk) => {
      // The tail is enough to explain a failed start.
      this.output = (this.output + chunk.toString()).slice(-8000);
    };
    child.stdout.on("data", keep);
    child.stderr.on("data", keep);
    child.once("exit", () => liveProcesses.delete(child));
    // "close" comes once the output has been read to its end, which "exit" may come before.
    this.outputRead = new Promise((resolve) => child.once("close", resolve));
    let spawnError = null;
    child.once("error", (err) => { spawnError = err; });

    await pollUntil(async () => {
      if (spawnError || child.exitCode !== null || child.signalCode !== null) {
        const why = spawnError?.message ?? child.exitCode ?? child.signalCode;
        throw Object.assign(new Error(`${this.program} exited early (${why}):\n${this.output}`),
                            { fatal: true });
      }
      const response = await fetch(this.url + this.readyPath,
                                   { signal: AbortSignal.timeout(2000), redirect: "manual" });
      await response.arrayBuffer();
      return this.readyStatus === null ? response.ok : response.status === this.readyStatus;
    }, { timeoutMs: this.startTimeoutMs, what: `${this.program} on ${this.url}` }).catch((err) => {
      child.kill("SIGKILL");
      throw err;
    });
  }

  // Ends the program; its output is whole afterwards, unless a program it started still
  // holds the pipes after a while.
  async stop() {
    if (this.child) {
      await terminate(this.child);
      let bound;
      await Promise.race([this.outputRead, new Promise((resolve) => { bound = setTimeout(resolve, 2000); })]);
      clearTimeout(bound);
    }
    this.child = null;
  }
}
