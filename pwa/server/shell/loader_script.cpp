#include <string>

#include "pwa/json/records.h"
#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

std::string loader_script(const Shell& shell) {
  std::string settings;
  JsonObjectWriter object(settings, JsonSpacing::spaced);
  for (const auto& [name, value] : shell.settings) object.string(name, value);
  object.close();
  return "// Starts the app: the offline worker first, then the WebAssembly module.\n"
         "\"use strict\";\n"
         "window.pwa = {\n"
         "  version: " +
         json_string(shell.version) +
         ",\n"
         "  settings: " +
         settings +
         ",\n"
         "  wasmPath: " +
         json_string(wasm_path) +
         ",\n"
         "  moduleName: " +
         json_string(shell.module_name) +
         ",\n"
         "  reloadOnNewVersion: " +
         (shell.reload_on_new_version ? "true" : "false") +
         ",\n"
         R"js(  appUpdateAvailable: false,
};

(() => {
  const pwa = window.pwa;

  // A newer version's worker skips waiting once installed, but if a fetch reaches the old worker
  // while Chromium swaps it out (the update notice's own image did), Chromium starts the old one
  // again and the new one waits until the old one idles: 30 s, or never while a debugger is
  // attached. A reload meanwhile gets the old version. So the update is offered once the new
  // version has taken over, and if it has not after a moment, the new worker is asked to skip
  // waiting again. Chromium retries the swap for the first such call only, hence the moment's
  // wait for the page's own requests to settle.
  // Activating is enough: a page load then waits for the new worker instead of asking the old.
  const handedOver = (worker) => ["activating", "activated", "redundant"].includes(worker.state);
  const takeOver = (worker) => new Promise((resolve) => {
    const check = () => {
      if (!handedOver(worker)) return;
      worker.removeEventListener("statechange", check);
      clearTimeout(ask);
      resolve();
    };
    const ask = setTimeout(() => {
      if (worker.state === "installed") worker.postMessage({ type: "skip-waiting" });
    }, 1000);
    worker.addEventListener("statechange", check);
    check();
  });

  // While developing, the page takes each new version at once instead of offering it.
  const announceUpdate = () => {
    if (pwa.reloadOnNewVersion) return location.reload();
    pwa.appUpdateAvailable = true;
    window.dispatchEvent(new Event("pwa-app-update"));
  };

  let update = null;  // the newest version's hand-over, once one installed under an old one
  const offerUpdate = (worker) => {
    const handover = takeOver(worker);
    update = handover;
    handover.then(() => {
      if (worker.state === "redundant") return;  // replaced by a newer one, offered in turn
      announceUpdate();
    });
  };
  const watched = new WeakSet();
  const watchInstall = (worker) => {
    if (watched.has(worker)) return;
    watched.add(worker);
    worker.addEventListener("statechange", () => {
      // A first install has no controller; only a newer version is an update of the app.
      if (worker.state === "installed" && navigator.serviceWorker.controller) offerUpdate(worker);
    });
  };
  // Reloading waits for a pending hand-over, within a bound so that a stuck one cannot keep the
  // page from reloading at all.
  pwa.takeUpdate = () => !update ? Promise.resolve() : Promise.race([
    update, new Promise((resolve) => setTimeout(resolve, 10000))]);

)js" + std::string(shell.reload_on_new_version ? dev_mode_script() + "  } else if" : "  if") +
         R"js( ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("/app-worker.js").then((registration) => {
      if (!registration) return;  // workers blocked, as some test browsers do
      registration.addEventListener("updatefound", () => {
        if (registration.installing) watchInstall(registration.installing);
      });
      // An update may have installed, or be installing, before this page registered.
      if (registration.installing) {
        watchInstall(registration.installing);
      } else if (registration.waiting && navigator.serviceWorker.controller) {
        offerUpdate(registration.waiting);
      }
    }).catch((err) => console.error("offline worker registration failed:", err));

    // The worker says whether the network answers; the page shows it by a class on the root
    // element alone, so the drawn page stays as the server sent it.
    const markOffline = (offline) => document.documentElement.classList.toggle("pwa-offline", offline);
    navigator.serviceWorker.addEventListener("message", (event) => {
      if (event.data && event.data.type === "network") markOffline(!event.data.reachable);
    });
    navigator.serviceWorker.ready.then((registration) => {
      if (registration && registration.active) registration.active.postMessage({ type: "network?" });
    });
  }

  const loader = document.getElementById("app-wasm-loader");
  const icon = document.getElementById("app-wasm-loader-icon");
  const label = document.getElementById("app-wasm-loader-label");

  // Crawlers get the server-rendered page as it is.
  if (/bot|googlebot|crawler|spider|robot|crawling/i.test(navigator.userAgent)) {
    if (loader) loader.style.display = "none";
    return;
  }

  const stopSpinning = () => { if (icon) icon.classList.remove("pwa-spin"); };
  const fail = (err) => {
    stopSpinning();
    if (label) label.textContent = String(err);
    console.error("loading wasm failed: " + err);
  };
  // The page's first script has been compiling the module since the page came in. Compiled
  // already, it is started here, in this task: the page goes live before it is even drawn.
  // Otherwise it starts as soon as its compile ends; and where that compile failed or never
  // began (a policy that refused the script), the module is fetched and compiled here.
  const early = window.pwaWasm;
  const instantiateWasm = (imports, receive) => {
    const startCompiled = (compiled) => {
      const instance = new WebAssembly.Instance(compiled, imports);
      receive(instance, compiled);
      return instance.exports;
    };
    if (early && early.compiled) return startCompiled(early.compiled);
    (early ? early.compiling : Promise.resolve(null)).then((compiled) => compiled
      ? startCompiled(compiled)
      : WebAssembly.instantiateStreaming(fetch(pwa.wasmPath), imports)
        .then((made) => receive(made.instance, made.module))).catch(fail);
    return {};
  };
  const start = async () => {
    const createModule = window[pwa.moduleName];
    if (typeof createModule !== "function") throw new Error("the module's support script did not load");
    const starting = createModule({
      noInitialRun: true,
      locateFile: (file) => file.endsWith(".wasm") ? pwa.wasmPath : file,
      instantiateWasm,
    });
    const module = await starting;
    stopSpinning();
    module.callMain([]);
  };
  start().catch(fail);
})();
)js";
}

}  // namespace pwa::server
