#include "pwa/json_string.h"
#include "pwa/server/shell_resources.h"

namespace pwa::server {

std::string loader_script(const Shell& shell) {
  std::string settings = "{";
  for (const auto& [name, value] : shell.settings) {
    if (settings.size() > 1) settings += ", ";
    append_json_string(settings, name);
    settings += ": ";
    append_json_string(settings, value);
  }
  settings += "}";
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
         R"js(  appUpdateAvailable: false,
};

(() => {
  const pwa = window.pwa;

  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("/app-worker.js").then((registration) => {
      if (!registration) return;  // workers blocked, as some test browsers do
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        if (!worker) return;
        worker.addEventListener("statechange", () => {
          // A first install has no controller; only a newer version is an update of the app.
          if (worker.state === "installed" && navigator.serviceWorker.controller) {
            pwa.appUpdateAvailable = true;
            window.dispatchEvent(new Event("pwa-app-update"));
          }
        });
      });
    }).catch((err) => console.error("offline worker registration failed:", err));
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
  const start = async () => {
    if (typeof OrbeluneModule !== "function") throw new Error("the module's support script did not load");
    const module = await OrbeluneModule({
      noInitialRun: true,
      locateFile: (file) => file.endsWith(".wasm") ? pwa.wasmPath : file,
    });
    stopSpinning();
    module.callMain([]);
  };
  start().catch((err) => {
    stopSpinning();
    if (label) label.textContent = String(err);
    console.error("loading wasm failed: " + err);
  });
})();
)js";
}

}  // namespace pwa::server
