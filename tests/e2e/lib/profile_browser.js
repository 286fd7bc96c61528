// Debian's Chromium with a profile on disk, as a person runs it. The contexts of launchBrowser
// are private windows, in which Chromium never offers to install an app ("in-incognito"), so
// whether the site can be installed is only asked here.
import { chromium } from "playwright-core";
import { chromiumArgs, collectErrors, defaultTimeoutMs, findChromium } from "./browser.js";
import { makeTempDir, removeTempDir } from "./process.js";

// As with launchBrowser: the song hosts go to the local songs server, every other name nowhere.
export async function launchProfileBrowser({ songs, hosts, width = 1280, height = 800 }) {
  const profile = makeTempDir("orbelune-profile-");
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(),
      viewport: { width, height },
      serviceWorkers: "allow",
      timeout: 60000,
      args: chromiumArgs({ songs, hosts }),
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
