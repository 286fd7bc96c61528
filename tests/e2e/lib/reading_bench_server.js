// The reading list's filter benchmark's two pages: the app itself, served by its own server
// with 1,000 books added through its endpoint as its form adds them, and the plain-JavaScript
// page of tests/bench/reading/plain-js/, served on a port of its own with the very answer the
// app's endpoint gives and the app's style sheets.
import { existsSync, readFileSync, symlinkSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { makeTempDir, removeTempDir, repoRoot, ServerProcess, startOnFreePort } from "./process.js";

export const readingProgram = "build/native/examples/reading/reading";
export const readingWeb = path.join(repoRoot, "build/browser/examples/reading/reading_web");
const plainFolder = path.join(repoRoot, "tests/bench/reading/plain-js");
export const bookCount = 1000;

// Made-up books, the same every run: words that the filters narrow through at several rates.
const adjectives = ["Silent", "Hidden", "Broken", "Golden", "Last", "Northern", "Quiet",
  "Burning", "Distant", "Winter", "Paper", "Iron", "Salt"];
const nouns = ["River", "Garden", "Tower", "Letters", "Harbor", "Season", "Mirror", "Orchard",
  "Island", "Machine", "Country", "Daughter"];
const firstNames = ["Ada", "Boris", "Chiara", "Dmitri", "Elena", "Farid", "Greta", "Hiro",
  "Ines", "Jonas", "Kemal"];
const lastNames = ["Moreau", "Okafor", "Lindqvist", "Tanaka", "Haddad", "Novak", "Castillo",
  "Brennan", "Abe", "Weiss", "Quint"];

export function madeUpBook(n) {
  const pick = (words, step) => words[Math.floor(n / step) % words.length];
  return {
    title: `The ${pick(adjectives, 1)} ${pick(nouns, 7)} ${n}`,
    author: `${pick(firstNames, 3)} ${pick(lastNames, 5)}`,
  };
}

async function post(url, body) {
  const answer = await fetch(url, { method: "POST", body: JSON.stringify(body),
                                    headers: { "content-type": "application/json" } });
  if (!answer.ok) throw new Error(`${url} answered ${answer.status}: ${await answer.text()}`);
}

function servePlain(books, appCss) {
  const files = {
    "/plain-js/index.html": [path.join(plainFolder, "index.html"), "text/html; charset=utf-8"],
    "/plain-js/main.js": [path.join(plainFolder, "main.js"), "text/javascript"],
    "/web/reading.css": [path.join(readingWeb, "reading.css"), "text/css"],
  };
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url, "http://127.0.0.1");
    let body;
    let type;
    if (pathname === "/api/books") {
      [body, type] = [books, "application/json"];
    } else if (pathname === "/app.css") {
      [body, type] = [appCss, "text/css"];
    } else if (files[pathname]) {
      body = readFileSync(files[pathname][0]);
      type = files[pathname][1];
    } else {
      response.writeHead(pathname === "/favicon.ico" ? 204 : 404).end();
      return;
    }
    response.writeHead(200, { "content-type": type, "cache-control": "no-cache" });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Both pages, or the reason in `missing` when a build is not there.
export async function startReadingBench() {
  for (const needed of [path.join(repoRoot, readingProgram), path.join(readingWeb, "app.wasm")]) {
    if (!existsSync(needed)) {
      return { missing: `${path.relative(repoRoot, needed)} is missing (run 'make native browser')` };
    }
  }
  const dir = makeTempDir("reading-bench-");
  symlinkSync(readingWeb, path.join(dir, "web"), "dir");
  const app = await startOnFreePort(async (port) => {
    const started = new ServerProcess({ program: readingProgram, cwd: dir, port,
                                        env: { READING_ADDRESS: `127.0.0.1:${port}` } });
    await started.start();
    return started;
  });
  let plain;
  try {
    const start = (await (await fetch(`${app.url}/api/books`)).json()).books.length;
    for (let n = start; n < bookCount; n++) await post(`${app.url}/api/books/add`, madeUpBook(n));
    const books = Buffer.from(await (await fetch(`${app.url}/api/books`)).arrayBuffer());
    const appCss = Buffer.from(await (await fetch(`${app.url}/app.css`)).arrayBuffer());
    plain = await servePlain(books, appCss);
  } catch (error) {
    await app.stop();
    removeTempDir(dir);
    throw error;
  }
  return {
    appUrl: `${app.url}/`,
    plainUrl: `http://127.0.0.1:${plain.address().port}/plain-js/index.html`,
    async close() {
      await new Promise((resolve) => plain.close(resolve));
      await app.stop();
      removeTempDir(dir);
    },
  };
}
