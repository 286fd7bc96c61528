// The real site serving a copy of the static folder with some files left out, for pages whose
// fragments really are missing on the server.
import { cpSync, unlinkSync } from "node:fs";
import path from "node:path";
import { repoRoot, startSite } from "./site.js";

// `omitted` are paths inside web/, such as "blocks/pages/undertale.html".
export async function startSiteWithout(omitted, options) {
  const source = path.join(repoRoot, "web");
  const left = new Set(omitted.map((file) => {
    const full = path.resolve(source, file);
    if (!full.startsWith(source + path.sep)) throw new Error(`${file} is not inside web/`);
    return full;
  }));
  const site = await startSite(options);
  try {
    // Stopped while the folder is swapped, so no request sees it half copied.
    await site.stop();
    const served = path.join(site.dir, "web");
    unlinkSync(served);
    cpSync(source, served, { recursive: true, filter: (file) => !left.has(path.resolve(file)) });
    await site.restart();
    return site;
  } catch (err) {
    await site.dispose();
    throw err;
  }
}
