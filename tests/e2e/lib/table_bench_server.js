// The table benchmark's folder (build/table-bench/) as plain static files on a loopback port,
// with a stand-in for the style sheet that the standard harness serves at /css/currentStyle.css.
// A second build of the framework's app, given as `baseline`, is served under /baseline/.
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { repoRoot } from "./process.js";

export const tableBenchFolder = path.join(repoRoot, "build/table-bench");
const styleSheet = path.join(repoRoot, "tests/bench/table/currentStyle.css");

function contentType(file) {
  if (file.endsWith(".wasm")) return "application/wasm";
  if (file.endsWith(".js")) return "text/javascript";
  if (file.endsWith(".css")) return "text/css";
  return "text/html; charset=utf-8";
}

export async function serveTableBench({ baseline } = {}) {
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url, "http://127.0.0.1");
    const fromBaseline = baseline && pathname.startsWith("/baseline/");
    const root = fromBaseline ? path.resolve(baseline) : tableBenchFolder;
    const relative = fromBaseline ? pathname.slice("/baseline".length) : pathname;
    const file = pathname === "/css/currentStyle.css"
      ? styleSheet
      : path.join(root, path.normalize(decodeURIComponent(relative)));
    const inside = file === styleSheet || file.startsWith(root + path.sep);
    if (!inside || !existsSync(file) || !file.includes(".")) {
      response.writeHead(pathname === "/favicon.ico" ? 204 : 404).end();
      return;
    }
    response.writeHead(200, { "content-type": contentType(file), "cache-control": "no-cache" });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
