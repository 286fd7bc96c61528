// The site's API program with a database of its own in a temp folder.
import { writeFileSync } from "node:fs";
import path from "node:path";
import { makeTempDir, removeTempDir, ServerProcess, startOnFreePort } from "./process.js";

export class Api {
  constructor({ siteOrigin, port, env = {} }) {
    this.siteOrigin = siteOrigin;
    this.port = port;
    this.env = env;
    this.dir = null;
    this.server = null;
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  async start() {
    this.dir = makeTempDir("orbelune-api-");
    // An allow-list with no address: the online checks answer without leaving the machine.
    const allowlist = path.join(this.dir, "allowlist.txt");
    writeFileSync(allowlist, "# no address may be looked at from the tests\n");
    const startOn = async (port) => {
      this.port = port;
      this.server = new ServerProcess({
        program: "build/native/api/orbelune-api",
        cwd: this.dir,
        port,
        readyPath: "/commenthash",
        env: {
          ORBELUNE_API_ADDRESS: `127.0.0.1:${port}`,
          ORBELUNE_API_DB: "api.db",
          ORBELUNE_API_ORIGINS: this.siteOrigin,
          ORBELUNE_API_ALLOWLIST: allowlist,
          ...this.env,
        },
      });
      await this.server.start();
      return this;
    };
    // A port chosen by the caller is the caller's to keep free.
    return this.port ? startOn(this.port) : startOnFreePort(startOn);
  }

  async dispose() {
    await this.server?.stop();
    if (this.dir) removeTempDir(this.dir);
    this.dir = null;
  }
}
