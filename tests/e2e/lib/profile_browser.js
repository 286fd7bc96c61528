// Debian's Chromium with a profile on disk, as a person runs it. The contexts of launchBrowser
// are private windows, in which Chromium never offers to install an app ("in-incognito"), so
// whether the site can be installed is only asked here.
import { accessSync, constants } from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { collectErrors, defaultTimeoutMs } from "./browser.js";
import { assertHostName } from "./hosts.js";
import { makeTempDir, removeTempDir } from "./process.js";

// The same browser as launchBrowser finds: $CHROMIUM, else chromium on PATH.
function chromiumPath() {
  const candidates = process.env.CHROMIUM
    ? [process.env.CHROMIUM]
    : (process.env.PATH ?? "").split(path.delimiter).filter(Boolean).flatMap(
          (dir) => ["chromium", "chromium-browser"].map((name) => path.join(dir, name)));
  for (const candidate of candidates) {
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM or run scripts/deps)");
}

// As with launchBrowser: the song hosts go to the local songs server, every other name nowhere.
export async function launchProfileBrowser({ songs, hosts, width = 1280, height = 800 }) {
  const rules = hosts.map((host) => `MAP ${assertHostName(host)} 127.0.0.1:${songs.port}`);
  rules.push("MAP * ~NOTFOUND", "EXCLUDE 127.0.0.1", "EXCLUDE localhost");
  const profile = makeTempDir("orbelune-profile-");
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath(),
      viewport: { width, height },
      serviceWorkers: "allow",
      timeout: 60000,
      args: [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        `--host-resolver-rules=${rules.join(", ")}`,
        `--ignore-certificate-errors-spki-list=${songs.spkiHash}`,
      ],
    });
  } catch (err) {
    removeTempDir(profile);
    throw err;
  }
  context.setDefaultTimeout(defaultTimeoutMs);
  context.setDefaultNavigationTimeout(defaultTimeoutMs);
  const page = context.pages()[0] ?? await context.newPage();
  return {
    context,
    page,
    errors: collectErrors(page),
    close: async () => {
      await context.close();
      removeTempDir(profile);
    },
  };
}
