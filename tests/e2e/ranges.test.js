// Parts of static files, as a Range field asks for them: the site's own server answers each
// request of the table as nginx answers it for the same file (status, Content-Range,
// Content-Length, Accept-Ranges and the bytes), for a small file sent from memory and a large
// one sent from disk. nginx is told to take one range at most, the site's choice for several:
// the whole file. What nginx is not asked (compressed answers, HEAD, revalidation) is checked
// against the site alone.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";
import { findNginx } from "./lib/nginx.js";
import { freePort, makeTempDir, ServerProcess, startOnFreePort } from "./lib/process.js";

// From memory, and past every size the server keeps in memory.
const files = { "small.bin": randomBytes(20000), "large.bin": randomBytes(3 * 1024 * 1024 + 17) };

let dir;
let site;
let nginx;

function nginxConfig(port) {
  const temp = (name) => path.join(dir, "nginx-temp", name);
  return `pid ${path.join(dir, "nginx.pid")};
error_log stderr warn;
worker_processes 1;
events { worker_connections 64; }
http {
  default_type application/octet-stream;
  sendfile on;
  access_log off;
  max_ranges 1;
  client_body_temp_path ${temp("body")};
  proxy_temp_path ${temp("proxy")};
  fastcgi_temp_path ${temp("fastcgi")};
  uwsgi_temp_path ${temp("uwsgi")};
  scgi_temp_path ${temp("scgi")};
  server {
    listen 127.0.0.1:${port};
    root ${dir};
  }
}
`;
}

before(async () => {
  // nginx's workers run as another user when the tests run as root.
  dir = makeTempDir("orbelune-ranges-");
  chmodSync(dir, 0o755);
  mkdirSync(path.join(dir, "web"));
  mkdirSync(path.join(dir, "nginx-temp"));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(path.join(dir, "web", name), bytes);
  site = await startOnFreePort(async (port) => {
    const started = new ServerProcess({
      program: "build/native/orbelune", cwd: dir, port, readyPath: "/web/small.bin",
      env: { ORBELUNE_ADDRESS: `127.0.0.1:${port}` },
    });
    await started.start();
    return started;
  });
  nginx = await startOnFreePort(async (port) => {
    const config = path.join(dir, `nginx-${port}.conf`);
    writeFileSync(config, nginxConfig(port));
    const started = new ServerProcess({
      program: findNginx(), args: ["-p", dir, "-c", config, "-e", "stderr", "-g", "daemon off;"],
      cwd: dir, port, readyPath: "/web/small.bin",
    });
    await started.start();
    return started;
  });
});

after(async () => {
  await nginx?.stop();
  await site?.stop();
});

// Exactly the fields given: no Accept-Encoding unless a case names one.
function request(base, urlPath, headers = {}, method = "GET") {
  return new Promise((resolve, reject) => {
    const sent = http.request(base + urlPath, { method, headers, agent: false }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
      response.on("error", reject);
    });
    sent.on("error", reject);
    sent.end();
  });
}

// A 416's body is each server's own error page, of its own length.
function shape(answer) {
  const { status, headers } = answer;
  return {
    status,
    "content-range": headers["content-range"],
    "content-length": status === 416 ? undefined : headers["content-length"],
    "accept-ranges": headers["accept-ranges"],
  };
}

test("each Range and If-Range is answered as nginx answers it", async () => {
  for (const [name, bytes] of Object.entries(files)) {
    const length = bytes.length;
    const urlPath = `/web/${name}`;
    // Each server's own tag, since the two tag the same file differently.
    const tags = {};
    for (const server of [site, nginx]) tags[server.url] = (await request(server.url, urlPath)).headers.etag;
    const cases = [
      { range: "bytes=0-99" },
      { range: "bytes=0-0" },
      { range: `bytes=${length - 1}-${length - 1}` },
      { range: "bytes=-100" },
      { range: `bytes=-${length + 5}` },
      { range: "bytes=100-" },
      { range: `bytes=10-${length + 1000}` },
      { range: "bytes=0-99999999999999999999" },
      { range: `bytes=${length}-` },
      { range: `bytes=${length + 5}-${length + 10}` },
      { range: "bytes=-0" },
      { range: "bytes=5-4" },
      { range: "bytes=0-1,5-6" },
      { range: `bytes=0-9,${length}-` },
      { range: " bytes=0-9" },
      { range: "BYTES=0-9" },
      { range: "bytes= 3 - 9 " },
      { range: "bytes=0-9," },
      { range: "bytes=abc" },
      { range: "bytes=" },
      { range: "items=0-9" },
      { range: "bytes=3-9", ifRange: "own tag" },
      { range: "bytes=3-9", ifRange: '"another"' },
      { range: "bytes=3-9", ifRange: "Mon, 01 Jan 2001 00:00:00 GMT" },
    ];
    for (const { range, ifRange } of cases) {
      const what = `${name} Range: ${range}${ifRange ? `, If-Range: ${ifRange}` : ""}`;
      const answers = [];
      for (const server of [site, nginx]) {
        const headers = { range };
        if (ifRange) headers["if-range"] = ifRange === "own tag" ? tags[server.url] : ifRange;
        answers.push(await request(server.url, urlPath, headers));
      }
      const [ours, theirs] = answers;
      assert.deepEqual(shape(ours), shape(theirs), what);
      if (ours.status !== 416) assert.ok(ours.body.equals(theirs.body), `${what}: the bytes`);
    }
  }
});

test("compressed answers, HEAD and revalidations take no part of a file", async () => {
  const urlPath = "/web/large.bin";
  const whole = files["large.bin"];
  const plain = await request(site.url, urlPath);
  assert.equal(plain.headers["accept-ranges"], "bytes");

  const compressed = await request(site.url, urlPath, { range: "bytes=0-99", "accept-encoding": "gzip" });
  assert.equal(compressed.status, 200);
  assert.equal(compressed.headers["content-encoding"], "gzip");
  assert.equal(compressed.headers["accept-ranges"], undefined);
  assert.equal(compressed.headers["content-range"], undefined);

  const head = await request(site.url, urlPath, { range: "bytes=0-99" }, "HEAD");
  assert.equal(head.status, 200);
  assert.equal(head.headers["content-length"], String(whole.length));
  assert.equal(head.headers["accept-ranges"], "bytes");

  const revalidated = await request(site.url, urlPath,
                                    { range: "bytes=0-99", "if-none-match": plain.headers.etag });
  assert.equal(revalidated.status, 304);
  assert.equal(revalidated.body.length, 0);

  // A page is no file: it takes no range.
  const page = await request(site.url, "/about", { range: "bytes=0-9" });
  assert.equal(page.status, 200);
  assert.equal(page.headers["accept-ranges"], undefined);
});
