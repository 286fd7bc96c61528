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

  /* edit-loop: */
  // The style sheets of the page from its own origin, each replaced by a fresh copy; the old one
  // goes once the new one has loaded, so the page never shows unstyled, and nothing else of the
  // page changes: what the visitor typed, opened or scrolled to stays.
  const swapStyleSheets = (stamp) => {
    for (const link of document.querySelectorAll('link[rel="stylesheet"]')) {
      const url = new URL(link.href, location.href);
      if (url.origin !== location.origin) continue;
      url.searchParams.set("pwa-dev-styles", stamp);
      const fresh = link.cloneNode();
      fresh.href = url.href;
      fresh.addEventListener("load", () => link.remove(), { once: true });
      fresh.addEventListener("error", () => fresh.remove(), { once: true });
      link.after(fresh);
    }
  };

  // A failed build's first error, over the page until a good build; outside the body, which the
  // app owns.
  let buildError = null;
  const showBuildError = (text) => {
    if (!text) {
      if (buildError) buildError.remove();
      buildError = null;
      return;
    }
    if (!buildError) {
      buildError = document.createElement("div");
      buildError.id = "pwa-dev-build-error";
      buildError.setAttribute("role", "alert");
      buildError.style.cssText = "position:fixed;inset:0;z-index:2147483647;overflow:auto;" +
        "box-sizing:border-box;padding:24px;background:rgba(24,0,0,.93);color:#ffe4e4;" +
        "font:14px/1.45 monospace;white-space:pre-wrap;text-align:left";
      const heading = document.createElement("strong");
      heading.textContent = "The build failed: the page is the last good build's. Its first error:";
      buildError.append(heading, document.createElement("pre"));
      document.documentElement.append(buildError);
    }
    buildError.lastChild.textContent = text;
  };

  // While developing, the page asks the edit loop's status again and again. Its ETag names the
  // server's version: a new one, a restart after a rebuild, reloads the page. Its body tells of
  // saved style sheets and of a failed build (shell.h says its form).
  // No worker is kept: its cache would answer the reload with the old version, and one left
  // from an earlier run is removed for the same reason.
  const watchDevStatus = () => {
    const current = '"' + pwa.version + '"';
    let styles = null;
    const ask = () => fetch("/app-dev-status", { cache: "no-store" })
      .then((response) => {
        const etag = response.headers.get("ETag");
        if (etag && etag !== current) return announceUpdate();
        return response.text().then((text) => {
          const lineEnd = text.indexOf("\n");
          const first = lineEnd < 0 ? text : text.slice(0, lineEnd);
          const stamp = first.startsWith("styles ") ? first.slice(7) : "";
          if (styles !== null && stamp !== styles) swapStyleSheets(stamp);
          styles = stamp;
          showBuildError(lineEnd < 0 ? "" : text.slice(lineEnd + 1).trim());
          setTimeout(ask, 100);
        });
      })
      .catch(() => setTimeout(ask, 200));  // down while it restarts
    ask();
  };

  if (pwa.reloadOnNewVersion) {
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.getRegistrations()
        .then((registrations) => registrations.forEach((registration) => registration.unregister()));
    }
    if (self.caches) caches.keys().then((names) => names.forEach((name) => caches.delete(name)));
    watchDevStatus();
  } else /* :edit-loop */if ("serviceWorker" in navigator) {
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
