// A site API whose answers the test writes, for the answers the real one never gives (a chosen
// link online, a list with markup in it) and for seeing every request the page sends, body and
// all. Only the site's origin gets the cross-origin headers, as with the real API.
import http from "node:http";
import { pollUntil } from "./process.js";
import { startSite } from "./site.js";

const maxBodyBytes = 64 * 1024;

export class ScriptedApi {
  constructor() {
    this.server = null;
    this.port = null;
    // Set once the site has its port; until then no origin may read the answers.
    this.origin = null;
    this.requests = [];
    this.replies = new Map();
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  // `reply` is an answer ({status, body, type}) or a function of the request giving one.
  answer(method, path, reply) {
    this.replies.set(`${method} ${path}`, reply);
    return this;
  }

  // The requests a page sent, preflights apart, optionally of one method and path.
  sent(method, path) {
    return this.requests.filter((r) => r.method !== "OPTIONS" && (!method || r.method === method) &&
                                       (!path || r.path === path));
  }

  async waitSent(method, path, count, what = `${count} ${method} ${path}`) {
    return pollUntil(() => {
      const list = this.sent(method, path);
      return list.length >= count ? list : false;
    }, { timeoutMs: 30000, what: `the scripted API to get ${what}` });
  }

  async start() {
    this.server = http.createServer((req, res) => this.serve(req, res));
    await new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(0, "127.0.0.1", resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  serve(req, res) {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size <= maxBodyBytes) chunks.push(chunk);
    });
    req.on("end", () => {
      const request = {
        method: req.method,
        path: new URL(req.url, this.url).pathname,
        body: Buffer.concat(chunks).toString("utf8"),
        contentType: req.headers["content-type"] ?? null,
        origin: req.headers.origin ?? null,
      };
      this.requests.push(request);
      const headers = { "Vary": "Origin", "Cache-Control": "no-store" };
      const allowed = this.origin !== null && request.origin === this.origin;
      if (allowed) headers["Access-Control-Allow-Origin"] = this.origin;
      if (size > maxBodyBytes) return this.send(res, 413, headers, "text/plain", "too large");
      if (request.method === "OPTIONS") {
        if (allowed) {
          Object.assign(headers, {
            "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
            "Access-Control-Allow-Headers": "Content-Type",
            "Access-Control-Max-Age": "600",
          });
        }
        res.writeHead(204, headers);
        return res.end();
      }
      const reply = this.replies.get(`${request.method} ${request.path}`);
      // A script may answer later (a promise), as a slow API would. One that fails is the
      // test's own fault: it shows as a 500 with the reason.
      Promise.resolve()
        .then(() => (typeof reply === "function" ? reply(request) : reply))
        .catch((err) => ({ status: 500, body: `script failed: ${err.message}` }))
        .then((answer) => {
          if (!answer) answer = { status: 404, body: "404 page not found" };
          this.send(res, answer.status ?? 200, headers,
                    answer.type ?? "text/plain; charset=utf-8", answer.body ?? "");
        });
    });
  }

  send(res, status, headers, type, body) {
    const bytes = Buffer.from(body, "utf8");
    res.writeHead(status, { ...headers, "Content-Type": type, "Content-Length": bytes.length });
    res.end(bytes);
  }

  async close() {
    if (!this.server) return;
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
    this.server = null;
  }
}

export const json = (value, status = 200) =>
  ({ status, type: "application/json", body: JSON.stringify(value) });

// The real site server, its API_URL pointing at a scripted API.
export async function startSiteWithScriptedApi() {
  const api = await new ScriptedApi().start();
  try {
    const site = await startSite({ api: false, env: { API_URL: api.url } });
    api.origin = site.url;
    return { site, api };
  } catch (err) {
    await api.close();
    throw err;
  }
}
