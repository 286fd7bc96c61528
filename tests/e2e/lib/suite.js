// The usual setup of a test file: the real site (with its API) and one browser, started before
// the file's tests and stopped after them.
import { after, before } from "node:test";
import { launchBrowser } from "./browser.js";
import { startSite } from "./site.js";

export function siteAndBrowser(options) {
  const env = { site: null, browser: null };
  before(async () => {
    env.site = await startSite(options);
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    await env.site?.dispose();
  });
  return env;
}
