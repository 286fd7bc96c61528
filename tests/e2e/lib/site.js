// Runs the real native server for a test: its own working folder, its own loopback port, and
// (unless told otherwise) its own API beside it at API_URL.
import { symlinkSync } from "node:fs";
import path from "node:path";
import { Api } from "./api.js";
import { makeTempDir, removeTempDir, repoRoot, ServerProcess, startOnFreePort } from "./process.js";

export { repoRoot };

export class Site {
  constructor({ env = {}, api = true } = {}) {
    this.env = env;
    this.withApi = api;
    this.api = null;
    this.dir = null;
    this.port = null;
    this.server = null;
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  async start() {
    this.dir = makeTempDir("orbelune-site-");
    symlinkSync(path.join(repoRoot, "web"), path.join(this.dir, "web"), "dir");
    // The API admits the site's origin, so a site that has to move to another port brings a
    // new API along.
    return startOnFreePort(async (port) => {
      this.port = port;
      const env = { ...this.env, ORBELUNE_ADDRESS: `127.0.0.1:${port}` };
      if (this.withApi) {
        await this.api?.dispose();
        this.api = await new Api({ siteOrigin: this.url }).start();
        env.API_URL = this.api.url;
      }
      this.server = new ServerProcess({ program: "build/native/orbelune", cwd: this.dir, port, env });
      await this.server.start();
      return this;
    });
  }

  // The ETag of the page document, which is the version this start of the server made.
  async version() {
    const response = await fetch(`${this.url}/`);
    await response.arrayBuffer();
    const etag = response.headers.get("etag");
    if (!etag) throw new Error("the page document came without an ETag");
    return etag.replace(/^W\//, "").replace(/"/g, "");
  }

  async stop() {
    await this.server?.stop();
  }

  // Same port and folder, so an open page sees the same origin with a new version.
  async restart() {
    await this.stop();
    await this.server.start();
  }

  async dispose() {
    await this.stop();
    await this.api?.dispose();
    if (this.dir) removeTempDir(this.dir);
    this.dir = null;
  }
}

export async function startSite(options) {
  const site = new Site(options);
  try {
    return await site.start();
  } catch (err) {
    await site.dispose();
    throw err;
  }
}
