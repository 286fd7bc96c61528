// An app of pwa_add_app in Chromium, for the tests its E2E keyword names (imported there as
// `pwa-e2e`). ctest says which app through the environment: PWA_APP_SERVER is its server
// program, PWA_APP_WEB the browser build's static folder of it, PWA_APP_ADDRESS_SETTING the
// setting its server listens at. The server runs in a folder of its own that holds that static
// folder as web/, on a port the system gives.
import { existsSync, symlinkSync } from "node:fs";
import path from "node:path";
import { collectErrors, launchBrowser } from "./browser.js";
import { makeTempDir, removeTempDir, ServerProcess, startOnFreePort } from "./process.js";

export { collectErrors, launchBrowser };

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the test through ctest in build/native`);
  return value;
}

// The page is live once the module has taken the server's page over and the loader is gone.
export async function waitLoaded(page) {
  await page.locator("#app-wasm-loader").waitFor({ state: "hidden" });
}

export async function startApp() {
  const program = setting("PWA_APP_SERVER");
  const web = setting("PWA_APP_WEB");
  const addressSetting = setting("PWA_APP_ADDRESS_SETTING");
  if (!existsSync(path.join(web, "app.wasm"))) {
    throw new Error(`${web}/app.wasm is missing: build the browser build first (make browser)`);
  }
  const dir = makeTempDir("pwa-app-");
  symlinkSync(web, path.join(dir, "web"), "dir");
  const server = await startOnFreePort(async (port) => {
    const started = new ServerProcess({ program, cwd: dir, port,
                                        env: { [addressSetting]: `127.0.0.1:${port}` } });
    await started.start();
    return started;
  });
  const browser = await launchBrowser();
  return {
    url: server.url,
    server,
    browser,
    // A fresh page at `route`, once it is live; errors lists what it logged.
    async openLive(route) {
      const { context, page, errors } = await browser.newPage();
      await page.goto(new URL(route, server.url).href);
      await waitLoaded(page);
      return { context, page, errors };
    },
    async stop() {
      await browser.close();
      await server.stop();
      removeTempDir(dir);
    },
  };
}
